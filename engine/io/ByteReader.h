#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <string>

namespace engine::io {

// Little-endian reads over a buffer it does not own. A read that would pass
// the end yields zero (or the bytes that exist) and raises overrun() instead
// of touching memory outside the buffer, so parsers can read a whole record
// and check once.
class ByteReader {
public:
    ByteReader() = default;
    explicit ByteReader(std::span<const std::uint8_t> data) : data_(data) {}

    std::size_t size() const { return data_.size(); }
    std::size_t position() const { return pos_; }
    std::size_t remaining() const { return data_.size() - pos_; }
    bool atEnd() const { return pos_ >= data_.size(); }
    bool overrun() const { return overrun_; }
    std::span<const std::uint8_t> data() const { return data_; }

    std::uint8_t u8()
    {
        if (pos_ < data_.size())
            return data_[pos_++];
        overrun_ = true;
        return 0;
    }
    std::uint16_t u16();
    std::uint32_t u32();
    std::int16_t s16() { return static_cast<std::int16_t>(u16()); }
    std::int32_t s32() { return static_cast<std::int32_t>(u32()); }

    // Up to n bytes; fewer (and overrun) when the buffer ends first.
    std::span<const std::uint8_t> bytes(std::size_t n);
    std::span<const std::uint8_t> rest() { return bytes(remaining()); }
    void skip(std::size_t n) { bytes(n); }

    // A zero-terminated string; one that runs to the end without its zero is
    // kept and flagged as an overrun.
    std::string string();

    // A reader limited to the next n bytes, which this one steps over.
    ByteReader sub(std::size_t n) { return ByteReader(bytes(n)); }

    // Moves to an absolute position; past the end counts as an overrun.
    void seek(std::size_t position)
    {
        if (position > data_.size()) {
            overrun_ = true;
            position = data_.size();
        }
        pos_ = position;
    }

    // Marks the reader as having run short without reading, for parsers that
    // detect an impossible count before reading it.
    void markOverrun() { overrun_ = true; }

private:
    std::span<const std::uint8_t> data_;
    std::size_t pos_ = 0;
    bool overrun_ = false;
};

} // namespace engine::io
