#include "CodePageText.h"

#include <QStringDecoder>
#include <QStringEncoder>

#include <stdexcept>

namespace florvane::platform {

namespace {

// Qt reaches code page 936 through ICU under this name.
constexpr const char gbkName[] = "GBK";

// Each call sees a whole text: a sequence cut off at its end is an error, not
// state for a next call. A byte-order mark is part of the field's bytes, so
// it stays a character.
constexpr auto wholeText = QStringConverter::Flag::Stateless | QStringConverter::Flag::ConvertInitialBom;

} // namespace

bool isValidUtf8(QByteArrayView bytes)
{
    QStringDecoder decoder(QStringConverter::Utf8, wholeText);
    [[maybe_unused]] const QString text = decoder.decode(bytes);
    return !decoder.hasError();
}

QString codePageText(QByteArrayView bytes)
{
    QStringDecoder utf8(QStringConverter::Utf8, wholeText);
    QString text = utf8.decode(bytes);
    if (!utf8.hasError())
        return text;
    QStringDecoder gbk(gbkName, wholeText);
    return gbk.decode(bytes);
}

QByteArray codePageBytes(const QString& text, TextEncoding encoding)
{
    if (encoding == TextEncoding::Utf8)
        return text.toUtf8();
    QStringEncoder gbk(gbkName, QStringConverter::Flag::Stateless);
    QByteArray bytes = gbk.encode(text);
    if (gbk.hasError())
        throw std::invalid_argument("the text has characters that code page 936 (GBK) cannot hold");
    // Some GBK byte runs are also valid UTF-8 and would be read back as
    // other characters; such text can only be stored as UTF-8.
    if (codePageText(bytes) != text)
        throw std::invalid_argument("in code page 936 (GBK) the text would read back as UTF-8 '"
                                    + codePageText(bytes).toStdString() + "'");
    return bytes;
}

} // namespace florvane::platform
