#include "CodePageText.h"

#include <QStringDecoder>
#include <QStringEncoder>

#include <stdexcept>

namespace florvane::platform {

namespace {

// Qt reaches code page 936 through ICU under this name.
constexpr const char gbkName[] = "GBK";

// A byte-order mark is part of the field's bytes, so keep it as a character.
constexpr auto keepBom = QStringConverter::Flag::ConvertInitialBom;

} // namespace

bool isValidUtf8(QByteArrayView bytes)
{
    QStringDecoder decoder(QStringConverter::Utf8, keepBom);
    [[maybe_unused]] const QString text = decoder.decode(bytes);
    return !decoder.hasError();
}

QString codePageText(QByteArrayView bytes)
{
    QStringDecoder utf8(QStringConverter::Utf8, keepBom);
    QString text = utf8.decode(bytes);
    if (!utf8.hasError())
        return text;
    QStringDecoder gbk(gbkName, keepBom);
    return gbk.decode(bytes);
}

QByteArray codePageBytes(const QString& text, TextEncoding encoding)
{
    if (encoding == TextEncoding::Utf8)
        return text.toUtf8();
    QStringEncoder gbk(gbkName);
    QByteArray bytes = gbk.encode(text);
    if (gbk.hasError())
        throw std::invalid_argument("the text has characters that code page 936 (GBK) cannot hold");
    return bytes;
}

} // namespace florvane::platform
