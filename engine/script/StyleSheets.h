#pragma once

// TextField.StyleSheet: named styles scripts set or read from CSS text,
// and what a field's sheet does to the markup it is given.

#include "model/FieldStyles.h"

#include <optional>

namespace engine::script {

class Object;
class Value;
class Vm;

// Where a field's object keeps the style sheet a script gave it.
constexpr const char* FieldStyleSheetSlot = "__styleSheet";

// The styles of the sheet a field's object holds now; none without one.
std::optional<model::FieldStyleSheet> stylesOfField(Vm& vm, Object* field);

// Defines StyleSheet as a member of the TextField constructor.
void installStyleSheetLibrary(Vm& vm, Object* textFieldConstructor);

} // namespace engine::script
