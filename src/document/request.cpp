/*
 * Reads the body of a document request into a DocRequest. read_doc_request parses the whole text
 * and hands it to read_json, which follows a field table; the table sends the "files" member to
 * read_files, which fills the map of texts. The order of the table is also the order of the array
 * form.
 */
#include "document/request.h"

#include <utility>

#include "json/record.h"
#include "json/value.h"

namespace oreth::document {

namespace {

/// An object of file texts by id; a repeated id keeps its last text, insertion in O(log n).
json::Status read_files(json::In& in, std::map<std::string, space::SharedText>& out) {
    // Clearing first keeps entries of an earlier read out of a reused target.
    out.clear();
    // Buffered input is already a value tree and is walked by its members; otherwise the object is
    // read straight from the reader. Both branches have to treat repeated ids alike.
    if (in.buffered()) {
        const json::Value& v = in.value();
        if (v.kind != json::Value::Kind::object)
            return base::Err{in.fail("invalid type: " + json::describe(v) + ", expected a map")};
        for (const json::Value::Member& m : v.members) {
            json::In part = in.at(m.value);
            space::SharedText text;
            ORETH_JSON_TRY(read_json(part, text));
            out.insert_or_assign(m.key, std::move(text));
        }
        return json::ok();
    }
    json::Reader& r = in.reader();
    ORETH_JSON_TRY(r.begin_object("a map"));
    // Each round takes key, colon and value in that order. An empty key marks the end of the
    // object, while a failed one stops the read.
    for (;;) {
        auto key = r.next_key();
        if (!key.ok()) return base::Err{std::move(key).error()};
        if (!*key) break;
        std::string id(**key);
        ORETH_JSON_TRY(r.colon());
        space::SharedText text;
        ORETH_JSON_TRY(read_json(in, text));
        out.insert_or_assign(std::move(id), std::move(text));
    }
    return r.end_object();
}

const json::RecordSpec<DocRequest>& request_spec() {
    static const auto spec = json::RecordSpec<DocRequest>("DocRequest")
                                 .field("doc", &DocRequest::doc)
                                 .field("floorId", &DocRequest::floor_id)
                                 .field("spaceId", &DocRequest::space_id)
                                 .field("files", &DocRequest::files, json::defaulted, read_files)
                                 .field("options", &DocRequest::options, json::defaulted);
    return spec;
}

}  // namespace

json::Status read_json(json::In& in, DocRequest& out) { return request_spec().read(in, out); }

json::Result<DocRequest> read_doc_request(std::string_view text) {
    return json::parse_with<DocRequest>(text, [](json::In& in, DocRequest& out) { return read_json(in, out); });
}

}  // namespace oreth::document
