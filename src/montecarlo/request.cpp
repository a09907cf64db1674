/*
 * Reads a request body from JSON through one shared field table, which the whole-text reader also
 * uses by way of a callback, so both entry points accept the same shape.
 */
#include "montecarlo/request.h"

#include "json/record.h"

namespace oreth::montecarlo {

namespace {

const json::RecordSpec<MonteCarloRequest>& request_spec() {
    // Built on the first call and shared afterwards. The field order also fixes the order of the
    // array form.
    static const auto spec = json::RecordSpec<MonteCarloRequest>("MonteCarloRequest")
                                 .field("space", &MonteCarloRequest::space)
                                 .field("montecarlo", &MonteCarloRequest::montecarlo, json::defaulted);
    return spec;
}

}  // namespace

json::Status read_json(json::In& in, MonteCarloRequest& out) { return request_spec().read(in, out); }

json::Result<MonteCarloRequest> read_montecarlo_request(std::string_view text) {
    return json::parse_with<MonteCarloRequest>(text,
                                               [](json::In& in, MonteCarloRequest& out) { return read_json(in, out); });
}

}  // namespace oreth::montecarlo
