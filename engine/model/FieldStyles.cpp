/*
 * Turns CSS text into named property lists, turns property lists into format changes, and layers
 * the styles a sheet holds for a tag and its class. parseCss strips comments, splits each selector
 * block into script-named properties and gives every selector its own copy. fieldStyleFrom reads
 * those values through the small pixel, colour and alignment readers and ignores names and values
 * it cannot read. styleOf merges stored styles so a class overrides its tag. The readers return
 * none rather than a default, so a bad value leaves its field unset instead of resetting it.
 */
#include "FieldStyles.h"

#include <QStringList>

#include <algorithm>

namespace engine::model {
namespace {

std::optional<double> pixelsOf(QString value)
{
    value = value.trimmed();
    if (value.endsWith(QLatin1String("px"), Qt::CaseInsensitive))
        value.chop(2);
    bool ok = false;
    const double pixels = value.toDouble(&ok);
    return ok ? std::optional<double>(pixels) : std::nullopt;
}

// Only the #RRGGBB form is read, and the result is always opaque: "#FF8000" gives red 255, green
// 128, blue 0, alpha 255. A wrong length or a non-hex digit gives none.
std::optional<Rgba> colorOf(QString value)
{
    value = value.trimmed();
    if (!value.startsWith(u'#') || value.size() != 7)
        return std::nullopt;
    bool ok = false;
    const uint rgb = value.mid(1).toUInt(&ok, 16);
    if (!ok)
        return std::nullopt;
    return Rgba{std::uint8_t(rgb >> 16), std::uint8_t(rgb >> 8), std::uint8_t(rgb), 255};
}

// Matches lower-case names exactly, so callers pass the value already lowered.
std::optional<TextAlign> alignOf(const QString& value)
{
    if (value == u"left") return TextAlign::Left;
    if (value == u"right") return TextAlign::Right;
    if (value == u"center") return TextAlign::Center;
    if (value == u"justify") return TextAlign::Justify;
    return std::nullopt;
}

// "font-family" as scripts name it: "fontFamily".
QString scriptName(const QString& cssName)
{
    // Hyphens are dropped and the character after each is upper-cased; every other character keeps
    // its case.
    QString out;
    bool upper = false;
    for (QChar c : cssName.trimmed()) {
        if (c == u'-') {
            upper = true;
            continue;
        }
        out += upper ? c.toUpper() : c;
        upper = false;
    }
    return out;
}

QString withoutComments(const QString& css)
{
    QString out;
    for (qsizetype i = 0; i < css.size(); ++i) {
        if (css[i] == u'/' && i + 1 < css.size() && css[i + 1] == u'*') {
            const qsizetype end = css.indexOf(QLatin1String("*/"), i + 2);
            if (end < 0)
                break;
            i = end + 1;
            continue;
        }
        out += css[i];
    }
    return out;
}

} // namespace

FieldStyle fieldStyleFrom(const StyleProperties& properties)
{
    FieldStyle style;
    FieldFormatChange& f = style.format;
    for (const auto& [name, raw] : properties) {
        // Values are trimmed once, and keyword comparisons use the lower-case copy, but property
        // names must match their script names exactly. A property named twice ends with its later
        // value, because each pass overwrites the field.
        const QString value = raw.trimmed();
        const QString lower = value.toLower();
        // Lengths are read as pixels and stored as twips: "12px" gives 240.
        const auto twips = [&] {
            const auto pixels = pixelsOf(value);
            return pixels ? std::optional<double>(*pixels * 20) : std::nullopt;
        };
        if (name == u"color") {
            if (auto c = colorOf(value)) f.color = c;
        } else if (name == u"fontFamily") {
            // Only the first family of a list is kept, with its quotes removed: "'Arial', sans"
            // gives Arial.
            QString face = value.section(u',', 0, 0).trimmed();
            face.remove(u'"');
            face.remove(u'\'');
            if (!face.isEmpty()) f.face = face;
        } else if (name == u"fontSize") {
            // A size must be positive and margins below are clamped to zero, while letter spacing,
            // leading and indent may be negative.
            if (auto t = twips(); t && *t > 0) f.size = *t;
        } else if (name == u"fontStyle") {
            if (lower == u"italic") f.italic = true;
            else if (lower == u"normal") f.italic = false;
        } else if (name == u"fontWeight") {
            if (lower == u"bold") f.bold = true;
            else if (lower == u"normal") f.bold = false;
        } else if (name == u"textDecoration") {
            if (lower == u"underline") f.underline = true;
            else if (lower == u"none") f.underline = false;
        } else if (name == u"textAlign") {
            if (auto a = alignOf(lower)) f.align = a;
        } else if (name == u"kerning") {
            if (lower == u"true") f.kerning = true;
            else if (lower == u"false") f.kerning = false;
        } else if (name == u"letterSpacing") {
            if (auto t = twips()) f.letterSpacing = t;
        } else if (name == u"leading") {
            if (auto t = twips()) f.leading = t;
        } else if (name == u"marginLeft") {
            if (auto t = twips()) f.leftMargin = std::max(0.0, *t);
        } else if (name == u"marginRight") {
            if (auto t = twips()) f.rightMargin = std::max(0.0, *t);
        } else if (name == u"textIndent") {
            if (auto t = twips()) f.indent = t;
        } else if (name == u"display") {
            if (lower == u"block") style.display = StyleDisplay::Block;
            else if (lower == u"inline") style.display = StyleDisplay::Inline;
            else if (lower == u"none") style.display = StyleDisplay::None;
        }
    }
    return style;
}

std::optional<FieldStyle> FieldStyleSheet::styleOf(const QString& tag, const QString& className) const
{
    std::optional<FieldStyle> out;
    // Each matching selector's set fields overwrite what has been gathered so far. A display
    // replaces the earlier one only when it is set.
    auto add = [&](const QString& selector) {
        auto it = styles.find(selector);
        if (it == styles.end())
            return;
        if (!out)
            out = FieldStyle();
        it->second.format.applyOnto(out->format);
        if (it->second.display)
            out->display = it->second.display;
    };
    // The tag is looked up as given, while the class is lower-cased and prefixed with a dot to
    // match the sheet's keys; being added second, the class wins over the tag.
    add(tag);
    if (!className.isEmpty())
        add(u'.' + className.toLower());
    return out;
}

std::optional<std::vector<std::pair<QString, StyleProperties>>> parseCss(const QString& source)
{
    const QString css = withoutComments(source);
    std::vector<std::pair<QString, StyleProperties>> out;
    qsizetype i = 0;
    while (true) {
        const qsizetype open = css.indexOf(u'{', i);
        if (open < 0) {
            // Trailing text after the last block must be blank. An empty source gives an empty
            // list, not none.
            if (!css.mid(i).trimmed().isEmpty())
                return std::nullopt; // a selector without a block
            break;
        }
        // The first '}' after the '{' ends the block.
        const qsizetype close = css.indexOf(u'}', open);
        if (close < 0)
            return std::nullopt;
        const QStringList selectors = css.mid(i, open - i).split(u',');
        StyleProperties properties;
        // Empty declarations, such as the one after a final ';', are skipped, and one without ':'
        // fails the whole sheet. Only the first colon separates name from value, so a value may
        // contain more colons.
        for (const QString& declaration : css.mid(open + 1, close - open - 1).split(u';')) {
            if (declaration.trimmed().isEmpty())
                continue;
            const qsizetype colon = declaration.indexOf(u':');
            if (colon < 0)
                return std::nullopt;
            properties.emplace_back(scriptName(declaration.left(colon)), declaration.mid(colon + 1).trimmed());
        }
        // Selectors are kept as written, not lower-cased. An empty one, as in "p,,h1", or one
        // containing a space fails the whole sheet.
        for (const QString& selector : selectors) {
            const QString name = selector.trimmed();
            if (name.isEmpty() || name.contains(u' '))
                return std::nullopt;
            out.emplace_back(name, properties);
        }
        i = close + 1;
    }
    return out;
}

} // namespace engine::model
