#pragma once

#include <QByteArray>

#include <stdexcept>

namespace florvane::platform {

// Thrown when text is not an integer under strToInt's rules. The text is
// "'<input>' is not a valid integer value" with the input's raw bytes.
class ConversionError : public std::runtime_error {
public:
    explicit ConversionError(const QByteArray& input);

    const QByteArray& input() const noexcept { return input_; }

private:
    QByteArray input_;
};

} // namespace florvane::platform
