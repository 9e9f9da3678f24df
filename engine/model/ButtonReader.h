#pragma once

#include "Button.h"
#include "ProblemLog.h"
#include "io/ByteReader.h"

#include <memory>

namespace engine::model {

// DefineButton (7) and DefineButton2 (34). A damaged record list keeps the
// records before the damage.
std::shared_ptr<Button> readButton(int tagCode, io::ByteReader& in, ProblemLog& problems);

// DefineButtonCxform (23): the button with one colour transform for all its
// records (the reader stands after the button id).
std::shared_ptr<Button> withButtonColorTransform(const Button& button, io::ByteReader& in);

} // namespace engine::model
