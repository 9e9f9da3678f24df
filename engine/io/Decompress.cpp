/*
 * Inflates zlib streams and decodes LZMA-alone streams into a growing byte vector. Both decoders
 * share one growth rule: reserve up to the expected size (at most 16 MiB), then extend the vector
 * a chunk at a time and throw once it reaches the cap. Each decoder loops, feeding its library
 * until the stream ends or stops. Truncation and damage end the loop with a problem text and the
 * bytes decoded so far. Passing the cap, or LZMA asking for too much memory, throws engine::Error
 * after the library state is released.
 */
#include "Decompress.h"

#include "Error.h"

#include <lzma.h>
#include <zlib.h>

#include <algorithm>
#include <climits>

namespace engine::io {
namespace {

constexpr std::size_t initialCap = 16u * 1024u * 1024u;
constexpr std::size_t chunk = 256u * 1024u;

void reserveFor(std::vector<std::uint8_t>& out, std::size_t expectedSize)
{
    // Only capacity is reserved; the size stays zero, so each decoder's first pass calls grow.
    out.reserve(std::min(expectedSize, initialCap));
}

// Grows the output by one chunk, refusing to pass the cap.
void grow(std::vector<std::uint8_t>& out, std::size_t used, std::size_t cap)
{
    if (used >= cap)
        throw Error("the movie unpacks to more than " + std::to_string(cap / (1024 * 1024)) + " MiB");
    // The last step may be shorter than a chunk so the size stops exactly at cap; the next time
    // that buffer fills, grow throws.
    out.resize(std::min(used + chunk, cap));
}

} // namespace

Decompressed inflateZlib(std::span<const std::uint8_t> input, std::size_t expectedSize, std::size_t cap)
{
    Decompressed result;
    reserveFor(result.data, std::min(expectedSize, cap));

    z_stream zs{};
    if (inflateInit(&zs) != Z_OK)
        throw Error("cannot start the zlib decoder");
    zs.next_in = const_cast<Bytef*>(input.data());
    std::size_t inLeft = input.size();
    std::size_t used = 0;
    int rc = Z_OK;
    while (true) {
        // avail_in is a uInt, so input larger than UINT_MAX is handed over in slices; zlib
        // advances next_in itself.
        if (zs.avail_in == 0 && inLeft > 0) {
            const auto take = static_cast<uInt>(std::min<std::size_t>(inLeft, UINT_MAX));
            zs.avail_in = take;
            inLeft -= take;
        }
        if (used == result.data.size()) {
            try {
                grow(result.data, used, cap);
            } catch (...) {
                // The decoder state is freed before the exception leaves, since no later
                // inflateEnd runs on this path.
                inflateEnd(&zs);
                throw;
            }
        }
        zs.next_out = result.data.data() + used;
        zs.avail_out = static_cast<uInt>(result.data.size() - used);
        const uInt before = zs.avail_out;
        const uLong inBefore = zs.total_in;
        rc = inflate(&zs, Z_NO_FLUSH);
        used += before - zs.avail_out;
        if (rc == Z_STREAM_END)
            break;
        // No output, no input consumed and input still waiting means zlib cannot progress, and the
        // loop would otherwise never end.
        if (zs.avail_out == before && zs.total_in == inBefore && zs.avail_in != 0) {
            // Neither side moved: a stream zlib cannot go on with.
            result.problem = "the compressed data is damaged";
            break;
        }
        // A buffer error with every input byte already handed over means the stream needs more
        // data than exists.
        if (rc == Z_BUF_ERROR && zs.avail_in == 0 && inLeft == 0) {
            result.problem = "the compressed data ends early";
            break;
        }
        if (rc != Z_OK && rc != Z_BUF_ERROR) {
            result.problem = std::string("the compressed data is damaged (")
                + (zs.msg ? zs.msg : "zlib error") + ")";
            break;
        }
        // Z_OK with all input used and output room left likewise means the data stopped before the
        // stream's end.
        if (rc == Z_OK && zs.avail_in == 0 && inLeft == 0 && zs.avail_out != 0) {
            result.problem = "the compressed data ends early";
            break;
        }
    }
    inflateEnd(&zs);
    // Trims the unused tail of the last chunk.
    result.data.resize(used);
    result.data.shrink_to_fit();
    return result;
}

Decompressed decodeLzmaAlone(std::span<const std::uint8_t> input, std::size_t expectedSize, std::size_t cap)
{
    Decompressed result;
    reserveFor(result.data, std::min(expectedSize, cap));

    lzma_stream ls = LZMA_STREAM_INIT;
    // The memory limit guards against dictionary sizes no movie needs.
    if (lzma_alone_decoder(&ls, maxDecompressedSize) != LZMA_OK)
        throw Error("cannot start the LZMA decoder");
    ls.next_in = input.data();
    ls.avail_in = input.size();
    std::size_t used = 0;
    while (true) {
        if (used == result.data.size()) {
            try {
                grow(result.data, used, cap);
            } catch (...) {
                lzma_end(&ls);
                throw;
            }
        }
        ls.next_out = result.data.data() + used;
        ls.avail_out = result.data.size() - used;
        const std::size_t before = ls.avail_out;
        // Switching to LZMA_FINISH once input is exhausted lets liblzma decide whether the stream
        // may end there.
        const lzma_ret rc = lzma_code(&ls, ls.avail_in ? LZMA_RUN : LZMA_FINISH);
        used += before - ls.avail_out;
        if (rc == LZMA_STREAM_END)
            break;
        if (rc == LZMA_OK)
            continue; // liblzma answers LZMA_BUF_ERROR once no progress is possible
        // Example: with an expectedSize of 1000, 1000 bytes out and no end marker counts as
        // success, while 600 bytes out is reported as short.
        if (rc == LZMA_BUF_ERROR) {
            // Writers that know the size often leave out the end marker; only
            // data that stops before the declared size is short.
            if (used < expectedSize)
                result.problem = "the compressed data ends early";
            break;
        }
        // These throw instead of recording a problem, and lzma_end runs first, as in the grow
        // handler.
        if (rc == LZMA_MEMLIMIT_ERROR || rc == LZMA_MEM_ERROR) {
            lzma_end(&ls);
            throw Error("the LZMA data asks for more memory than any movie needs");
        }
        result.problem = rc == LZMA_FORMAT_ERROR || rc == LZMA_OPTIONS_ERROR
            ? "the LZMA settings are not valid"
            : "the compressed data is damaged";
        break;
    }
    lzma_end(&ls);
    result.data.resize(used);
    result.data.shrink_to_fit();
    return result;
}

} // namespace engine::io
