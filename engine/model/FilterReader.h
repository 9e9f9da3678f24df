#pragma once

#include "Filter.h"
#include "Placement.h"
#include "io/ByteReader.h"

namespace engine::model {

// A FILTERLIST at the reader's position. A list cut short keeps the filters
// read whole and leaves the reader overrun; an unknown filter kind makes the
// rest unreadable, so it stops the list there, takes the remaining bytes and
// also marks the reader overrun.
FilterList readFilterList(io::ByteReader& in);

// The same list ready to share between placements; null when it is empty.
SharedFilters readSharedFilterList(io::ByteReader& in);

} // namespace engine::model
