#pragma once

#include <QByteArray>
#include <QByteArrayView>
#include <QString>

namespace florvane::platform {

// Settings files come from two worlds: written by our tool (UTF-8) or on a
// Chinese Windows system (code page 936). Bytes that are valid UTF-8 are
// taken as UTF-8, anything else as code page 936 (GBK).
QString codePageText(QByteArrayView bytes);

enum class TextEncoding { Utf8, Gbk };

// The reverse, for writing settings files in either encoding: the bytes
// always read back as the same text through codePageText. Throws
// std::invalid_argument when GBK cannot hold the text, or when its GBK bytes
// happen to be valid UTF-8 and so would read back differently.
QByteArray codePageBytes(const QString& text, TextEncoding encoding);

bool isValidUtf8(QByteArrayView bytes);

} // namespace florvane::platform
