#pragma once

#include "Character.h"
#include "EditText.h"
#include "ProblemLog.h"
#include "Text.h"
#include "io/ByteReader.h"

#include <memory>

namespace engine::model {

// DefineText (11) and DefineText2 (33). Fonts are looked up in 'dictionary'
// as the records name them, so they must be defined before the text.
std::shared_ptr<Text> readText(int tagCode, io::ByteReader& in, const Dictionary& dictionary, ProblemLog& problems);

// DefineEditText (37).
std::shared_ptr<EditText> readEditText(io::ByteReader& in, const Dictionary& dictionary);

} // namespace engine::model
