/*
 * Hands the text to the EULUMDAT reader for Ldt and otherwise to the IES reader.
 */
#include "photometry/file.h"

#include "photometry/ies.h"
#include "photometry/ldt.h"

namespace oreth::photometry::file {

PResult<ParsedFile> parse_file(FileFormat format, std::string_view text) {
    return format == FileFormat::Ldt ? ldt::read(text) : ies::read(text);
}

}  // namespace oreth::photometry::file
