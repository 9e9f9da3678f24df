#pragma once

#include "Timeline.h"
#include "io/ByteReader.h"

namespace engine::model {

// PlaceObject (4), PlaceObject2 (26) and PlaceObject3 (70). Fields past the
// end of a short tag are left absent. Returns false when the tag is too short
// to name a depth.
bool readPlaceObject(int tagCode, io::ByteReader& in, PlaceObject& out);

// The byte length of a filter list at the reader's position, without keeping
// anything; an unknown filter takes the rest of the data.
std::size_t filterListLength(io::ByteReader in);
// The filter list at the reader's position, kept whole; null when empty.
SharedBytes readFilterListBytes(io::ByteReader& in);

} // namespace engine::model
