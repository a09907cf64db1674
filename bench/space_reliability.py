#!/usr/bin/env python3
"""Reliability check of the space route against a running service.

1. 200 concurrent requests of mixed valid and invalid bodies: each must get exactly the answer
   (status and body bytes) that the same body got when sent alone.
2. 32 concurrent invalid bodies of 16 MiB each: all must get 400 "invalid_json", and the
   service's peak resident memory must stay under 1.5 GiB.

Usage: bench/space_reliability.py HOST PORT PID (PID: the service's process id, for its memory).
"""
import http.client
import json
import os
import sys
import threading

HERE = os.path.dirname(os.path.abspath(__file__))
PATH = "/v1/oreth/space"


def post(host, port, body, timeout=300):
    c = http.client.HTTPConnection(host, port, timeout=timeout)
    c.request("POST", PATH, body=body, headers={"content-type": "application/json"})
    r = c.getresponse()
    out = (r.status, r.read(), r.getheader("x-oreth-cache"), r.getheader("server-timing"))
    c.close()
    return out


def peak_rss_kib(pid):
    with open(f"/proc/{pid}/status") as f:
        for line in f:
            if line.startswith("VmHWM:"):
                return int(line.split()[1])
    return -1


def rss_kib(pid):
    with open(f"/proc/{pid}/status") as f:
        for line in f:
            if line.startswith("VmRSS:"):
                return int(line.split()[1])
    return -1


def bodies():
    with open(os.path.join(HERE, "..", "examples", "office.json"), "rb") as f:
        office = f.read()
    request = json.loads(office)
    small = dict(request)
    small["outline"] = [[0, 0], [6000, 0], [6000, 4000], [0, 4000]]
    small["lights"] = request["lights"][:2]
    small["furniture"] = {"reflectance": 0.5, "items": request["furniture"]["items"][:2]}
    bad_aperture = dict(small)
    bad_aperture["apertures"] = [{"edge": 1, "fromMm": 500, "toMm": 1500, "sillMm": 2200, "headMm": 900}]
    bad_reflectance = dict(small)
    bad_reflectance["reflectance"] = {"ceiling": 1.5, "walls": 0.5, "floor": 0.2}
    unknown = dict(small)
    unknown["colour"] = "blue"
    return [
        ("office", office),
        ("small", json.dumps(small).encode()),
        ("bad aperture", json.dumps(bad_aperture).encode()),
        ("bad reflectance", json.dumps(bad_reflectance).encode()),
        ("unknown key", json.dumps(unknown).encode()),
        ("not json", b"ok"),
        ("empty", b""),
        ("trailing", office + b" {}"),
    ]


def mixed(host, port):
    kinds = bodies()
    expected = {}
    for name, body in kinds:
        status, answer, _, _ = post(host, port, body)
        expected[name] = (status, answer)
        print(f"  alone: {name}: {status}")
    results = [None] * 200
    def one(i):
        name, body = kinds[i % len(kinds)]
        try:
            status, answer, cache, timing = post(host, port, body)
            ok = (status, answer) == expected[name] and ((cache is not None) == (status == 200)) and (
                (timing is not None) == (status == 200))
            results[i] = (name, ok, status)
        except Exception as e:  # a dropped connection is a failure too
            results[i] = (name, False, repr(e))
    threads = [threading.Thread(target=one, args=(i,)) for i in range(200)]
    for t in threads:
        t.start()
    for t in threads:
        t.join()
    bad = [r for r in results if not r[1]]
    print(f"200 concurrent mixed requests: {200 - len(bad)} exact, {len(bad)} wrong")
    for r in bad[:10]:
        print("  wrong:", r)
    return not bad


def large(host, port, pid):
    size = 16 * 1024 * 1024
    body = b'{"outline":"' + b"x" * (size - len(b'{"outline":"'))
    assert len(body) == size
    results = [None] * 32
    def one(i):
        try:
            status, answer, cache, timing = post(host, port, body)
            msg = json.loads(answer)["error"]["message"] if status == 400 else answer[:100]
            results[i] = (status == 400 and cache is None and timing is None, status, msg)
        except Exception as e:
            results[i] = (False, repr(e), "")
    before = rss_kib(pid)
    threads = [threading.Thread(target=one, args=(i,)) for i in range(32)]
    for t in threads:
        t.start()
    for t in threads:
        t.join()
    peak = peak_rss_kib(pid)
    bad = [r for r in results if not r[0]]
    print(f"32 concurrent 16 MiB invalid bodies: {32 - len(bad)} answered 400, {len(bad)} not; "
          f"message {results[0][2]!r}")
    print(f"  RSS before {before / 1024:.0f} MiB, peak RSS of the process {peak / 1024:.0f} MiB (limit 1536 MiB)")
    for r in bad[:5]:
        print("  wrong:", r)
    return not bad and peak < 1536 * 1024


def main():
    host, port, pid = sys.argv[1], int(sys.argv[2]), int(sys.argv[3])
    ok = mixed(host, port)
    ok = large(host, port, pid) and ok
    print("reliability:", "passed" if ok else "FAILED")
    sys.exit(0 if ok else 1)


if __name__ == "__main__":
    main()
