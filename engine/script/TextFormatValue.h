#pragma once

// TextFormat objects: their fields (null where unspecified) as the engine's
// format changes, and the Selection object that names the focused field.

#include "model/FieldText.h"

namespace engine::script {

class Vm;
class Value;

// A new TextFormat holding 'format'.
Value makeTextFormat(Vm& vm, const model::FieldFormatChange& format);
// The fields a TextFormat specifies.
model::FieldFormatChange readTextFormat(Vm& vm, Value format);

void installTextFormatLibrary(Vm& vm);
void installSelectionLibrary(Vm& vm);

} // namespace engine::script
