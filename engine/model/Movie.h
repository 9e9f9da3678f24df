#pragma once

#include "Character.h"
#include "Color.h"
#include "Sprite.h"
#include "Timeline.h"

#include <QRectF>

#include <map>
#include <memory>
#include <string>
#include <vector>

namespace engine::model {

enum class Compression { None, Zlib, Lzma };

// A loaded movie. Immutable after loading, shared by every player of it.
struct Movie {
    int version = 0;
    Compression compression = Compression::None;
    QRectF stage;                // twips, from the header's frame size
    double frameRate = 12.0;     // a header rate of 0 becomes 12
    int declaredFrameCount = 0;  // the header's count, as stored
    std::uint32_t declaredFileLength = 0; // the header's FileLength, as stored
    std::size_t uncompressedSize = 0;     // the file as uncompressed bytes, prefix included
    Rgba background{255, 255, 255, 255};
    bool actionScript3 = false;
    // ScriptLimits; the defaults apply when the tag is absent.
    int maxRecursionDepth = 256;
    int scriptTimeoutSeconds = 15;
    Timeline root;
    Dictionary characters;
    std::map<std::string, std::uint16_t> exports; // ExportAssets: linkage name -> character
    // What createEmptyMovieClip places: one empty frame, in no dictionary.
    std::shared_ptr<const Sprite> emptyClip = std::make_shared<const Sprite>(0);
    std::map<int, int> tagCounts;       // tag code -> how many (main list and sprites)
    std::vector<std::string> problems;  // what a forgiving reader passed over

    template <typename T>
    const T* character(std::uint16_t id) const
    {
        auto it = characters.find(id);
        return it == characters.end() ? nullptr : dynamic_cast<const T*>(it->second.get());
    }
};

} // namespace engine::model
