#pragma once

// The sounds a movie's voices play, each decoded once at the output rate:
// the library's event sounds by character id, and MP3 files scripts load.
// Only the thread that drives the timeline touches it, never the one that
// pulls the mix, so a long decode holds up no output.

#include "EventSound.h"
#include "io/Diagnostics.h"
#include "model/Movie.h"
#include "timeline/SoundControl.h"

#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <span>
#include <string_view>

namespace engine::audio {

class SoundCache {
public:
    SoundCache(std::shared_ptr<const model::Movie> movie, int outputRate, io::Diagnostics& diagnostics);

    // The sound, decoded; null when there is no such sound.
    std::shared_ptr<const DecodedSound> decoded(timeline::SoundHandle sound);
    // The library sound exported under 'linkageName' (StartSound2 and
    // attachSound find sounds so).
    std::optional<timeline::SoundHandle> exported(std::string_view linkageName) const;
    // Decodes an MP3 file (an ID3 tag in front is passed over); none when
    // nothing in it is sound.
    std::optional<timeline::SoundHandle> load(std::span<const std::uint8_t> mp3File);

private:
    std::shared_ptr<const DecodedSound> decode(const model::SoundEncoding& encoding,
                                               std::span<const std::uint8_t> data, int seekSamples);

    std::shared_ptr<const model::Movie> m_movie;
    int m_outputRate;
    io::Diagnostics& m_diagnostics;
    std::map<timeline::SoundHandle, std::shared_ptr<const DecodedSound>> m_decoded;
    timeline::SoundHandle m_nextLoaded;
};

} // namespace engine::audio
