-- wrk script: POST the file named by ORETH_BODY with every request.
local f = assert(io.open(os.getenv("ORETH_BODY"), "rb"))
wrk.method = "POST"
wrk.body = f:read("*a")
f:close()
wrk.headers["content-type"] = "application/json"
