/*
 * Checks that copies of a `SharedText` keep one stored text while comparison goes by content. The
 * sharing is then followed from a light's photometry file through copies of a request and into a
 * memo key, and a last test reads the text from JSON.
 */
#include "space/shared_text.h"

#include <gtest/gtest.h>

#include <map>
#include <string>

#include "json/read.h"
#include "space/request.h"
#include "space/resolve.h"

namespace oreth::space {
namespace {

TEST(SharedText, CopiesShareOneTextAndCompareByValue) {
    const SharedText a(std::string(1 << 20, 'x'));
    const SharedText b = a;  // NOLINT: the copy is the point
    EXPECT_TRUE(a.same_storage(b));
    EXPECT_EQ(a.view().data(), b.view().data());
    // Built separately from the same characters, so the storage differs while the value is equal.
    const SharedText c(std::string(1 << 20, 'x'));
    EXPECT_FALSE(a.same_storage(c));
    EXPECT_EQ(a, c);
    EXPECT_EQ(a <=> c, std::strong_ordering::equal);
    EXPECT_LT(SharedText("abc"), SharedText("abd"));
    EXPECT_NE(SharedText("abc"), SharedText("ab"));
    EXPECT_EQ(SharedText(), SharedText(""));
    EXPECT_TRUE(SharedText().empty());
    EXPECT_EQ(SharedText("hello").size(), 5u);
}

TEST(SharedText, AFileLightsTextIsSharedByRequestCopies) {
    SpaceRequest r;
    LightDto l;
    l.photometry.value = PhotometryDto::File{photometry::FileFormat::Ies, std::string(4096, 'y')};
    // The lights are copies of `l`, so those in the request and in its clone must all point at one
    // text.
    r.lights.assign(3, l);
    const SpaceRequest copy = r.clone();
    const auto& first = std::get<PhotometryDto::File>(r.lights[0].photometry.value).text;
    for (const LightDto& c : copy.lights)
        EXPECT_TRUE(std::get<PhotometryDto::File>(c.photometry.value).text.same_storage(first));
    EXPECT_EQ(copy, r);
    // The memo key holds the same text.
    const resolve::FileKey key{photometry::FileFormat::Ies, first};
    EXPECT_TRUE(key.text.same_storage(first));
    std::map<resolve::Key, int> memo;
    memo.emplace(key, 1);
    // A freshly built string finds the entry, so lookup goes by content, not address. The format
    // is part of the key, so the same text as Ldt misses.
    EXPECT_EQ(memo.count(resolve::FileKey{photometry::FileFormat::Ies, std::string(4096, 'y')}), 1u);
    EXPECT_EQ(memo.count(resolve::FileKey{photometry::FileFormat::Ldt, first}), 0u);
}

TEST(SharedText, ReadsAJsonString) {
    // The raw literal keeps `\n` as two characters, so the parser itself must turn the escape into
    // a newline.
    auto light = json::parse<PhotometryDto>(R"({"kind":"file","format":"ies","text":"line\nnext"})");
    ASSERT_TRUE(light.ok());
    EXPECT_EQ(std::get<PhotometryDto::File>(light->value).text.view(), "line\nnext");
    EXPECT_FALSE(json::parse<PhotometryDto>(R"({"kind":"file","format":"ies","text":3})").ok());
}

}  // namespace
}  // namespace oreth::space
