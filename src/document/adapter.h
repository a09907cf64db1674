#pragma once

#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <unordered_map>

#include "document/adapted.h"
#include "document/doc.h"
#include "document/index.h"
#include "space/error.h"
#include "space/shared_text.h"

namespace oreth::document {

/// The body of the document routes: a project document, the floor and space to compute, the
/// photometric file texts by file id (each shared, never copied, by the lights that use it) and
/// the options.
struct DocRequest {
    ProjectDoc doc;
    std::string floor_id;
    std::string space_id;
    std::map<std::string, space::SharedText> files;
    DocOptions options;

    friend bool operator==(const DocRequest&, const DocRequest&) = default;
};

/// The space "spaceId" of the floor "floorId" made into a complete space request: its lights,
/// openings, pillars, inner rooms, furniture, fixed items and per-wall reflectances gathered
/// from the floor, settings from the document and the options, with the document path of every
/// request element. Fails, at a document path (or "floorId", "spaceId", "files.{id}"), on
/// another schema, a missing floor, space, fixture, file or wall, a light path crossing the
/// space boundary, per-metre lumens without a path and a panel without sizes. Pure; reads the
/// request in place.
[[nodiscard]] space::Result<Adapted> to_space_request(const DocRequest& request);

/// `to_space_request` with the chosen look-ups: `Lookup::plain` tests every pair by a plain scan
/// (quadratic), kept as the reference the indexed look-ups are checked against; both give the
/// same answer.
[[nodiscard]] space::Result<Adapted> adapt(const DocRequest& request, Lookup lookup);

class FloorIndex;

/// The spaces of the floor "floorId" of one document request, adapted one at a time with the
/// floor's look-ups built once: each space examines only the floor items near it. Thread-safe
/// once built; keeps a reference to the request, which must outlive it.
class FloorAdapter {
public:
    /// Files the floor "floorId" of `request` (nothing when the document has none);
    /// `Filing::scan` when only a space or two will be adapted.
    explicit FloorAdapter(const DocRequest& request, Lookup lookup = Lookup::indexed, Filing filing = Filing::tree);
    ~FloorAdapter();
    FloorAdapter(const FloorAdapter&) = delete;
    FloorAdapter& operator=(const FloorAdapter&) = delete;

    /// `adapt` of the request with "spaceId" `space_id`: the same record, notes and errors, in
    /// the same order.
    [[nodiscard]] space::Result<Adapted> adapt(std::string_view space_id) const;

private:
    const DocRequest* request_;
    Lookup lookup_;
    Filing filing_;
    std::size_t floor_at_ = 0;
    bool found_ = false;
    std::unordered_map<std::string_view, std::size_t> space_by_id_;  ///< the first space of each id (tree filing)
    std::unique_ptr<FloorIndex> index_;
};

}  // namespace oreth::document
