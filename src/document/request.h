#pragma once

// The reader of the body of both document routes (`DocRequest`: a project document, the floor
// and space to compute, the photometric file texts its fixtures name, and the options).

#include <string_view>

#include "document/adapter.h"
#include "json/error.h"
#include "json/read.h"

namespace oreth::document {

/// Reads a `DocRequest` ("struct DocRequest", unknown keys rejected; also the array of its members
/// in order, the first three required): "files" an object of strings, a repeated file id keeping
/// its last text; absent "files" and "options" mean no files and every option at its default.
json::Status read_json(json::In& in, DocRequest& out);

/// Reads a whole body as exactly one `DocRequest` followed only by white space.
[[nodiscard]] json::Result<DocRequest> read_doc_request(std::string_view text);

}  // namespace oreth::document
