#pragma once

// TextFormat objects: their fields (null where unspecified) as the engine's
// format changes, and the Selection object that names the focused field.

#include "model/FieldText.h"

namespace engine::model {
struct EditText;
}

namespace engine::script {

class Vm;
class Value;

// A new TextFormat holding 'format'; the paragraph fields come from 'look'
// when given.
Value makeTextFormat(Vm& vm, const model::FieldFormatChange& format, const model::EditText* look);
// The character fields a TextFormat specifies.
model::FieldFormatChange readTextFormat(Vm& vm, Value format);
// Its paragraph fields (margins, indent, leading), applied to a field.
void readFieldLayout(Vm& vm, Value format, model::EditText& look);

void installTextFormatLibrary(Vm& vm);
void installSelectionLibrary(Vm& vm);

} // namespace engine::script
