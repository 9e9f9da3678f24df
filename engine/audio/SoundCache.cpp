/*
 * Maps sound handles to decoded sounds and decodes each at most once, keeping results in
 * m_decoded. Handles below 0x10000 are character ids of the cache's own movie. Library sounds of
 * other movies get handles counted on from there, and m_otherHandles and m_otherSounds map these
 * in both directions. MP3 files given to load also take the next handle but have only a decoded
 * entry. forget clears another movie's entries from all three maps. decode feeds a SoundDecoder in
 * pieces up to a length cap, then drops the samples an MP3 seek asks to skip.
 */
#include "SoundCache.h"

#include "SoundDecoder.h"
#include "io/ByteReader.h"
#include "model/Sound.h"

#include <algorithm>

namespace engine::audio {

namespace {

// Event sounds are decoded whole; a sound that claims more than this is
// cut there rather than allowed to fill memory.
constexpr int maxEventSeconds = 300;
// Library sounds of the cache's movie use their 16-bit character ids;
// other movies' library sounds and loaded files count on from above them.
constexpr timeline::SoundHandle firstLoadedHandle = 0x10000;
// ID3v2: "ID3", version (2 bytes), flags, then the size of the rest in
// four 7-bit bytes.
constexpr std::size_t id3HeaderSize = 10;

std::span<const std::uint8_t> withoutId3(std::span<const std::uint8_t> file)
{
    if (file.size() < id3HeaderSize || file[0] != 'I' || file[1] != 'D' || file[2] != '3')
        return file;
    std::size_t size = 0;
    // Bytes 6 to 9 carry seven bits each, high byte first. For example, 00 00 02 01 gives 257, so
    // the audio starts at byte 267.
    for (std::size_t i = 6; i < id3HeaderSize; ++i)
        size = (size << 7) | (file[i] & 0x7F);
    // Clamped, so a size past the end leaves an empty span.
    return file.subspan(std::min(file.size(), id3HeaderSize + size));
}

} // namespace

SoundCache::SoundCache(std::shared_ptr<const model::Movie> movie, int outputRate, io::Diagnostics& diagnostics)
    : m_movie(std::move(movie)), m_outputRate(outputRate), m_diagnostics(diagnostics), m_nextLoaded(firstLoadedHandle)
{
}

std::shared_ptr<const DecodedSound> SoundCache::decoded(timeline::SoundHandle handle)
{
    // Sounds from load are found only here, because no character lies behind their handles.
    if (auto it = m_decoded.find(handle); it != m_decoded.end())
        return it->second;
    const model::Sound* sound = soundOf(handle);
    // An unknown handle is not cached, so a later call looks it up again.
    if (!sound)
        return nullptr;
    std::span<const std::uint8_t> data;
    if (sound->data)
        data = *sound->data;
    int seek = 0;
    if (sound->encoding.format == model::SoundFormat::Mp3) {
        // MP3 sound data begins with a signed 16-bit count of samples to skip; a negative count is
        // taken as 0.
        io::ByteReader in(data);
        seek = std::max<int>(0, in.s16());
        data = in.rest();
    }
    auto result = decode(sound->encoding, data, seek);
    // The result is cached even when decoding gave no samples.
    m_decoded.emplace(handle, result);
    return result;
}

const model::Sound* SoundCache::soundOf(timeline::SoundHandle handle) const
{
    if (handle < firstLoadedHandle)
        return m_movie->character<model::Sound>(std::uint16_t(handle));
    const auto other = m_otherSounds.find(handle);
    return other == m_otherSounds.end() ? nullptr : other->second.movie->character<model::Sound>(other->second.id);
}

std::optional<timeline::SoundHandle> SoundCache::librarySound(const model::Movie* movie, std::uint16_t id)
{
    // A null movie or the cache's own movie uses the id itself as the handle, provided the id
    // names a sound.
    if (!movie || movie == m_movie.get())
        return m_movie->character<model::Sound>(id) ? std::optional<timeline::SoundHandle>(id) : std::nullopt;
    if (!movie->character<model::Sound>(id))
        return std::nullopt;
    const LibrarySound key{movie, id};
    // The same movie and id pair gets the same handle each time. Only a new pair takes the next
    // handle and is recorded in the reverse map.
    auto [it, added] = m_otherHandles.try_emplace(key, m_nextLoaded);
    if (added)
        m_otherSounds.emplace(m_nextLoaded++, key);
    return it->second;
}

std::optional<timeline::SoundHandle> SoundCache::exported(const model::Movie* movie, std::string_view linkageName)
{
    // A null movie means the cache's own movie.
    const model::Movie& source = movie ? *movie : *m_movie;
    auto it = source.exports.find(std::string(linkageName));
    if (it == source.exports.end())
        return std::nullopt;
    return librarySound(&source, it->second);
}

void SoundCache::forget(const model::Movie& movie)
{
    for (auto it = m_otherSounds.begin(); it != m_otherSounds.end();) {
        if (it->second.movie != &movie) {
            ++it;
            continue;
        }
        m_otherHandles.erase(it->second);
        m_decoded.erase(it->first);
        // erase returns the next entry, so the walk goes on past each removed sound.
        it = m_otherSounds.erase(it);
    }
}

std::optional<timeline::SoundHandle> SoundCache::load(std::span<const std::uint8_t> mp3File)
{
    model::SoundEncoding encoding;
    encoding.format = model::SoundFormat::Mp3;
    encoding.stereo = true;
    auto result = decode(encoding, withoutId3(mp3File), 0);
    // A file that decodes to nothing takes no handle.
    if (result->samples.empty())
        return std::nullopt;
    const timeline::SoundHandle handle = m_nextLoaded++;
    m_decoded.emplace(handle, std::move(result));
    return handle;
}

std::shared_ptr<const DecodedSound> SoundCache::decode(const model::SoundEncoding& encoding,
                                                       std::span<const std::uint8_t> data, int seekSamples)
{
    auto result = std::make_shared<DecodedSound>();
    SoundDecoder decoder(encoding, m_outputRate, m_diagnostics);
    // The limit counts floats of interleaved stereo: 300 s at 44100 is 26,460,000.
    const std::size_t limit = std::size_t(m_outputRate) * maxEventSeconds * 2;
    // ADPCM is one bit stream from start to end, and Speex frames are not
    // found by headers: neither can be cut.
    const bool whole = encoding.format == model::SoundFormat::Adpcm || encoding.format == model::SoundFormat::Speex;
    // Pieces keep the cut near the limit without decoding all of a huge sound.
    constexpr std::size_t piece = 64 * 1024;
    // The loop stops once the limit is reached, so later pieces are never decoded. A piece can run
    // past the limit, and the resize below cuts that off.
    for (std::size_t offset = 0; offset < data.size() && result->samples.size() < limit; offset += piece) {
        const std::size_t length = whole ? data.size() : std::min(piece, data.size() - offset);
        decoder.decode(data.subspan(offset, length), result->samples);
        if (whole)
            break;
    }
    // Flush drains output the decoder is still holding.
    decoder.flush(result->samples);
    if (result->samples.size() > limit)
        result->samples.resize(limit);
    // EventSound scales in and out points by this rate.
    result->sourceRate = decoder.inputRate();
    // The seek counts samples at the source rate. For example, 1105 samples at 22050 to output at
    // 44100 skip 2210 frames, which is 4420 floats. The skip is clamped to the frames decoded.
    const std::size_t skip = std::min(
        result->frames(), std::size_t(double(seekSamples) * m_outputRate / std::max(1, result->sourceRate)));
    result->samples.erase(result->samples.begin(), result->samples.begin() + std::ptrdiff_t(skip * 2));
    return result;
}

} // namespace engine::audio
