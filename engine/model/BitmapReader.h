#pragma once

#include "Bitmap.h"
#include "ProblemLog.h"
#include "io/ByteReader.h"

#include <QByteArray>
#include <QImage>

#include <cstdint>
#include <memory>
#include <span>
#include <string>

namespace engine::model {

// Nothing larger is decoded: a bitmap side past this or an area past
// maxBitmapPixels is taken for a damaged size field.
inline constexpr int maxBitmapSide = 8192;
inline constexpr qint64 maxBitmapPixels = 16LL * 1024 * 1024;

// DefineBitsJPEG2/3/4 and DefineBitsLossless/Lossless2 (tag codes 21, 35,
// 90, 20, 36), from the character id on. The pixels are decoded on first
// use; a bitmap that cannot be decoded is still defined (with a null image)
// so that fills using it draw nothing, and says why in its decodeProblems().
std::shared_ptr<Bitmap> readBitmap(int tagCode, io::ByteReader& in);

// A DefineBits image: the movie's JPEGTables data (possibly empty) and the
// tag's own JPEG data. Null with 'problem' set when it cannot be decoded.
QImage decodeDefineBits(std::span<const std::uint8_t> tables, std::span<const std::uint8_t> data,
                        std::string& problem);

// Whether the bytes begin as a JPEG, PNG or GIF file does.
bool isImageFile(std::span<const std::uint8_t> data);
// A whole JPEG, PNG or GIF file, decoded as the movie's own bitmaps are;
// null with 'problem' set for anything else or what cannot be decoded.
QImage decodeImageFile(std::span<const std::uint8_t> data, std::string& problem);

// JPEG data as the movie stores it, turned into one stream an ordinary
// decoder accepts: a leading EOI+SOI pair dropped, and an EOI directly
// followed by an SOI (tables section then image section) joined up.
QByteArray normalisedJpeg(std::span<const std::uint8_t> data);

} // namespace engine::model
