#pragma once

// The sounds a movie's voices play, each decoded once at the output rate:
// the library's event sounds, and MP3 files scripts load. The movie the
// cache is made for names its library sounds by character id; each movie
// loaded at run time has its own library, whose sounds get handles of
// their own (never reused), so that ids the movies share do not mix.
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
    // The handle of the library sound 'id' of 'movie' (null: the cache's
    // own movie); none when the movie has no such sound.
    std::optional<timeline::SoundHandle> librarySound(const model::Movie* movie, std::uint16_t id);
    // The library sound exported under 'linkageName' (StartSound2 and
    // attachSound find sounds so).
    std::optional<timeline::SoundHandle> exported(const model::Movie* movie, std::string_view linkageName);
    // Forgets the sounds of a movie loaded at run time, before it goes.
    void forget(const model::Movie& movie);
    // Decodes an MP3 file (an ID3 tag in front is passed over); none when
    // nothing in it is sound.
    std::optional<timeline::SoundHandle> load(std::span<const std::uint8_t> mp3File);

private:
    std::shared_ptr<const DecodedSound> decode(const model::SoundEncoding& encoding,
                                               std::span<const std::uint8_t> data, int seekSamples);

    // Where a handle of another movie's library sound points.
    struct LibrarySound {
        const model::Movie* movie;
        std::uint16_t id;
        auto operator<=>(const LibrarySound&) const = default;
    };
    const model::Sound* soundOf(timeline::SoundHandle handle) const;

    std::shared_ptr<const model::Movie> m_movie;
    std::map<timeline::SoundHandle, LibrarySound> m_otherSounds;
    std::map<LibrarySound, timeline::SoundHandle> m_otherHandles;
    int m_outputRate;
    io::Diagnostics& m_diagnostics;
    std::map<timeline::SoundHandle, std::shared_ptr<const DecodedSound>> m_decoded;
    timeline::SoundHandle m_nextLoaded;
};

} // namespace engine::audio
