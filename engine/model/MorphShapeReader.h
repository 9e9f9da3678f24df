#pragma once

#include "MorphShape.h"
#include "ProblemLog.h"
#include "io/ByteReader.h"

#include <memory>

namespace engine::model {

// DefineMorphShape (46) and DefineMorphShape2 (84), from the character id
// on. A damaged morph keeps the edges read before the damage, paired as far
// as both lists go.
std::shared_ptr<MorphShape> readMorphShape(int tagCode, io::ByteReader& in, ProblemLog& problems);

} // namespace engine::model
