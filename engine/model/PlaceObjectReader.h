#pragma once

#include "Timeline.h"
#include "io/ByteReader.h"

namespace engine::model {

// PlaceObject (4), PlaceObject2 (26) and PlaceObject3 (70). Fields past the
// end of a short tag are left absent. Returns false when the tag is too short
// to name a depth.
bool readPlaceObject(int tagCode, io::ByteReader& in, PlaceObject& out);

} // namespace engine::model
