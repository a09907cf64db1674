#pragma once

// The body of both document routes: a project document, the floor and space to compute, the
// photometric file texts its fixtures name, and the calculation options.

#include <map>
#include <string>
#include <string_view>

#include "document/doc.h"
#include "json/error.h"
#include "json/read.h"
#include "space/shared_text.h"

namespace oreth::document {

/// A request for one space of a project document. Read with unknown keys rejected, as an object
/// or as an array of its members in this order (the first three required).
struct DocRequest {
    ProjectDoc doc;
    std::string floor_id;
    std::string space_id;
    /// Photometric file texts by file id; each text is read once and shared by every light that
    /// uses it.
    std::map<std::string, space::SharedText> files;
    /// Absent means every option at its default, exactly as an empty object.
    DocOptions options;

    friend bool operator==(const DocRequest&, const DocRequest&) = default;
};

/// Reads a `DocRequest` ("struct DocRequest"; "files" an object of strings, a repeated file id
/// keeping its last text).
json::Status read_json(json::In& in, DocRequest& out);

/// Reads a whole body as exactly one `DocRequest` followed only by white space.
[[nodiscard]] json::Result<DocRequest> read_doc_request(std::string_view text);

}  // namespace oreth::document
