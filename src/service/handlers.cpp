#include "service/handlers.h"

namespace oreth::service::handlers {

Response health() {
    std::string body;
    body.reserve(128);
    body.append("{\"service\":\"oreth\",\"status\":\"ok\",\"version\":\"").append(version).append("\"}");
    return json_response(200, std::move(body));
}

}  // namespace oreth::service::handlers
