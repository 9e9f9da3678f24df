#pragma once

#include "Font.h"
#include "ProblemLog.h"
#include "io/ByteReader.h"

#include <memory>

namespace engine::model {

// DefineFont (10), DefineFont2 (48) and DefineFont3 (75). 'movieVersion'
// decides how the code table is read. Glyphs are turned into paths here,
// once. A font cut short keeps what was read.
std::shared_ptr<Font> readFont(int tagCode, io::ByteReader& in, int movieVersion, ProblemLog& problems);

// DefineFontInfo (13) and DefineFontInfo2 (62): the font with the name, style
// and character codes of the tag (the reader stands after the font id).
std::shared_ptr<Font> withFontInfo(const Font& font, int tagCode, io::ByteReader& in, int movieVersion);

} // namespace engine::model
