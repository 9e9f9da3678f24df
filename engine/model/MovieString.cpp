#include "MovieString.h"

#include <QByteArray>
#include <QList>
#include <QStringDecoder>

namespace engine::model {
namespace {

// Each string is a whole text: a sequence cut off at its end is an error,
// not state for the next call.
constexpr auto wholeText = QStringConverter::Flag::Stateless;

QString decodeWith(const char* codec, QByteArrayView bytes)
{
    QStringDecoder decoder(codec, wholeText);
    if (!decoder.isValid())
        return QString::fromLatin1(bytes);
    return decoder.decode(bytes);
}

} // namespace

QString movieString(std::string_view bytes)
{
    const QByteArrayView view(bytes.data(), qsizetype(bytes.size()));
    QStringDecoder utf8(QStringConverter::Utf8, wholeText);
    QString text = utf8.decode(view);
    if (!utf8.hasError())
        return text;
    return decodeWith("GBK", view);
}

char32_t legacyCharacterCode(std::uint16_t code, bool wide, bool shiftJis)
{
    if (code < 0x80)
        return code;
    QByteArray bytes;
    if (wide && code > 0xFF) {
        bytes.append(char(code >> 8));
        bytes.append(char(code & 0xFF));
    } else {
        bytes.append(char(code & 0xFF));
    }
    const QString text = decodeWith(wide && code > 0xFF ? (shiftJis ? "Shift_JIS" : "GBK") : "windows-1252", bytes);
    const QList<uint> ucs4 = text.toUcs4();
    return ucs4.size() == 1 ? char32_t(ucs4.front()) : char32_t(code);
}

} // namespace engine::model
