/*
 * Builds the exception message from the raw input bytes and keeps those bytes for input().
 */
#include "ConversionError.h"

namespace florvane::platform {

ConversionError::ConversionError(const QByteArray& input)
    : std::runtime_error(("'" + input + "' is not a valid integer value").toStdString())
    , input_(input)
{
}

} // namespace florvane::platform
