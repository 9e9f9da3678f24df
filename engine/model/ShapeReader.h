#pragma once

#include "ProblemLog.h"
#include "Shape.h"
#include "ShapeEdge.h"
#include "io/ByteReader.h"

#include <memory>

namespace engine::io {
class BitReader;
}

namespace engine::model {

// The style arrays and records of DefineShape 1 to 4 (tag codes 2, 22, 32,
// 83), read into edge groups and then into paths. A damaged shape keeps what
// was read before the damage.
std::shared_ptr<Shape> readShape(int tagCode, io::ByteReader& in, ProblemLog& problems);

// Shape version 1..4 decides colour size, extended counts and LINESTYLE2.
bool readFillStyle(io::ByteReader& in, int shapeVersion, FillStyle& out);
bool readFillStyles(io::ByteReader& in, int shapeVersion, std::vector<FillStyle>& out);
bool readLineStyles(io::ByteReader& in, int shapeVersion, std::vector<LineStyle>& out);

// The geometry of one edge record, read after its type flag, from 'pen'
// (styles are left for the caller to fill in).
ShapeEdge readEdgeRecord(io::BitReader& bits, TwipPoint pen);

// A glyph outline: a SHAPE without style arrays whose one fill is the text
// colour. Coordinates stay in the font's EM units.
QPainterPath readGlyphShape(io::ByteReader& in, ProblemLog& problems);

} // namespace engine::model
