#pragma once

// TextField.StyleSheet: named styles scripts set or read from CSS text,
// and what a field's sheet does to the markup it is given.

#include "model/FieldStyles.h"

#include <optional>

namespace engine::script {

class Object;
class Value;
class Vm;

// The styles a StyleSheet object holds; none for anything else.
std::optional<model::FieldStyleSheet> fieldStyleSheet(Vm& vm, Value sheet);

// Defines StyleSheet as a member of the TextField constructor.
void installStyleSheetLibrary(Vm& vm, Object* textFieldConstructor);

} // namespace engine::script
