// TextFormat: the format of a span of a field's text, as scripts hold it.

#include "Builtins.h"
#include "DisplayBinding.h"
#include "TextFields.h"
#include "TextFormatValue.h"
#include "Vm.h"
#include "model/EditText.h"

#include <algorithm>

#include <cmath>

namespace engine::script {

namespace {

// In the order the constructor takes them.
constexpr const char* kConstructorFields[] = {"font",  "size",       "color",       "bold",   "italic",
                                              "underline", "url",    "target",      "align",  "leftMargin",
                                              "rightMargin", "indent", "leading"};
// These fields are not constructor arguments. They are still set, to null, so every new TextFormat
// carries all eighteen fields.
constexpr const char* kOtherFields[] = {"blockIndent", "bullet", "tabStops", "kerning", "letterSpacing"};
// More stops than any line could use are ignored.
constexpr int MaxTabStops = 1000;

// Left, and any value not listed, comes out as "left".
const char* alignName(model::TextAlign align)
{
    switch (align) {
    case model::TextAlign::Right: return "right";
    case model::TextAlign::Center: return "center";
    case model::TextAlign::Justify: return "justify";
    case model::TextAlign::Left: break;
    }
    return "left";
}

// Matches only exact lower-case names, so callers lower-case first. Any other name gives nullopt,
// which leaves the alignment unspecified.
std::optional<model::TextAlign> alignOf(const std::string& name)
{
    if (name == "left") return model::TextAlign::Left;
    if (name == "right") return model::TextAlign::Right;
    if (name == "center") return model::TextAlign::Center;
    if (name == "justify") return model::TextAlign::Justify;
    return std::nullopt;
}

// Does nothing unless called with new on an object. The i-th argument goes to the i-th name in
// kConstructorFields. An undefined argument is stored as null, so an unspecified field reads as
// null, never as undefined.
Value textFormatConstructor(CallContext& c)
{
    Object* o = c.thisObject();
    if (!c.constructing || !o)
        return {};
    std::size_t i = 0;
    for (const char* name : kConstructorFields) {
        const Value v = c.arg(i++);
        c.vm.setProperty(o, name, v.isUndefined() ? Value::null() : v);
    }
    for (const char* name : kOtherFields)
        c.vm.setProperty(o, name, Value::null());
    return {};
}

// Null, undefined, NaN and infinities all come back as nullopt. For example, size "abc" converts
// to NaN and leaves the size unspecified instead of storing NaN.
std::optional<double> numberField(Vm& vm, Value format, const char* name)
{
    const Value v = vm.get(format, name);
    if (v.isNullish())
        return std::nullopt;
    const double n = vm.toNumber(v);
    return std::isfinite(n) ? std::optional<double>(n) : std::nullopt;
}

// Any non-nullish value is specified and converted by the VM's boolean rules. For example, bold: 0
// gives false, not "unspecified".
std::optional<bool> boolField(Vm& vm, Value format, const char* name)
{
    const Value v = vm.get(format, name);
    return v.isNullish() ? std::nullopt : std::optional<bool>(vm.toBoolean(v));
}

std::optional<QString> stringField(Vm& vm, Value format, const char* name)
{
    const Value v = vm.get(format, name);
    return v.isNullish() ? std::nullopt : std::optional<QString>(QString::fromStdString(vm.toString(v)));
}

} // namespace

Value makeTextFormat(Vm& vm, const model::FieldFormatChange& f)
{
    Value format = vm.construct(vm.get(Value::object(vm.global()), "TextFormat"), {});
    Object* o = format.asObject();
    if (!o)
        return {};
    auto text = [&](const std::optional<QString>& s) { return s ? vm.str(s->toStdString()) : Value::null(); };
    auto flag = [](const std::optional<bool>& b) { return b ? Value::boolean(*b) : Value::null(); };
    auto pixels = [](const std::optional<double>& twips) {
        return twips ? Value::number(std::round(*twips / 20)) : Value::null();
    };
    vm.setProperty(o, "font", text(f.face));
    vm.setProperty(o, "size", pixels(f.size));
    // Packs 8-bit channels into 0xRRGGBB and drops alpha. For example, r 255, g 128, b 0 gives
    // 16711680 + 32768 = 16744448.
    vm.setProperty(o, "color",
                   f.color ? Value::number((f.color->r << 16) | (f.color->g << 8) | f.color->b) : Value::null());
    vm.setProperty(o, "bold", flag(f.bold));
    vm.setProperty(o, "italic", flag(f.italic));
    vm.setProperty(o, "underline", flag(f.underline));
    vm.setProperty(o, "url", text(f.url));
    // target has no field in the change. It reads as an empty string whenever a url is set, and as
    // null otherwise.
    vm.setProperty(o, "target", f.url ? vm.str("") : Value::null());
    vm.setProperty(o, "align", f.align ? vm.str(alignName(*f.align)) : Value::null());
    vm.setProperty(o, "leftMargin", pixels(f.leftMargin));
    vm.setProperty(o, "rightMargin", pixels(f.rightMargin));
    vm.setProperty(o, "indent", pixels(f.indent));
    vm.setProperty(o, "blockIndent", pixels(f.blockIndent));
    vm.setProperty(o, "leading", pixels(f.leading));
    vm.setProperty(o, "bullet", flag(f.bullet));
    vm.setProperty(o, "kerning", flag(f.kerning));
    // Letter spacing keeps its fractions of a pixel.
    vm.setProperty(o, "letterSpacing", f.letterSpacing ? Value::number(*f.letterSpacing / 20) : Value::null());
    // Stops are rounded to whole pixels like the other lengths. An empty list stays an empty
    // array, which is distinct from null.
    if (f.tabStops) {
        std::vector<Value> stops;
        for (double stop : *f.tabStops)
            stops.push_back(Value::number(std::round(stop / 20)));
        vm.setProperty(o, "tabStops", Value::object(vm.newArray(std::move(stops))));
    } else {
        vm.setProperty(o, "tabStops", Value::null());
    }
    return format;
}

namespace {

// A tabStops array as twips; none when the field is null or not an array.
std::optional<std::vector<double>> tabStopsField(Vm& vm, Value format)
{
    // Any object with a length is read like an array, up to MaxTabStops entries. A length that is
    // non-finite or not above zero gives an empty list. Non-finite entries are skipped, so [10,
    // "x", 40] yields {200, 800} twips.
    const Value v = vm.get(format, "tabStops");
    if (v.isNullish() || !v.asObject())
        return std::nullopt;
    std::vector<double> stops;
    const double length = vm.toNumber(vm.get(v, "length"));
    for (int i = 0; std::isfinite(length) && i < int(std::min(length, double(MaxTabStops))); ++i) {
        const double stop = vm.toNumber(vm.get(v, std::to_string(i)));
        if (std::isfinite(stop))
            stops.push_back(stop * 20);
    }
    return stops;
}

// Converts pixels to twips without rounding, so fractional pixels survive, and clamps from below
// at least. The default is far below any real length; margins pass 0, so -5 becomes 0.
std::optional<double> twipsField(Vm& vm, Value format, const char* name, double least = -1e9)
{
    if (auto v = numberField(vm, format, name))
        return std::max(least, *v * 20);
    return std::nullopt;
}

} // namespace

// A non-object gives a change with every field unspecified. Each field is read on its own, a null
// or undefined one stays unspecified, and target is never read back.
model::FieldFormatChange readTextFormat(Vm& vm, Value format)
{
    model::FieldFormatChange f;
    if (!format.asObject())
        return f;
    f.face = stringField(vm, format, "font");
    if (auto size = numberField(vm, format, "size"))
        f.size = std::max(20.0, *size * 20);
    if (auto color = numberField(vm, format, "color")) {
        // toInt32 wraps the number modulo 2^32, and the uint8 casts keep only the low 24 bits. So
        // -1 becomes white, and 0x1234567 gives channels 0x23, 0x45 and 0x67. Alpha is always
        // opaque.
        const std::uint32_t rgb = std::uint32_t(vm.toInt32(Value::number(*color)));
        f.color = model::Rgba{std::uint8_t(rgb >> 16), std::uint8_t(rgb >> 8), std::uint8_t(rgb), 255};
    }
    f.bold = boolField(vm, format, "bold");
    f.italic = boolField(vm, format, "italic");
    f.underline = boolField(vm, format, "underline");
    f.url = stringField(vm, format, "url");
    if (auto align = stringField(vm, format, "align"))
        f.align = alignOf(align->toLower().toStdString());
    f.letterSpacing = twipsField(vm, format, "letterSpacing");
    f.kerning = boolField(vm, format, "kerning");
    f.leftMargin = twipsField(vm, format, "leftMargin", 0);
    f.rightMargin = twipsField(vm, format, "rightMargin", 0);
    f.indent = twipsField(vm, format, "indent");
    f.blockIndent = twipsField(vm, format, "blockIndent");
    f.leading = twipsField(vm, format, "leading");
    f.bullet = boolField(vm, format, "bullet");
    f.tabStops = tabStopsField(vm, format);
    return f;
}

namespace {

// Wide enough that no line of text an author measures reaches it.
constexpr double UnboundedWidth = 1e9; // twips

// getTextExtent(text[, width]): how 'text' lies in a field of this format,
// in pixels: the text's own size, the ascent and descent of its first line,
// and the size a field needs to show it (a 2-pixel gutter all round; with a
// width, the text wraps at it and the field is that wide).
Value getTextExtent(CallContext& c)
{
    // Without a display binding and its metrics there is nothing to measure with, so the result is
    // undefined.
    DisplayBinding* display = c.vm.display();
    const timeline::FieldMetrics* metrics = display ? display->fields().metrics() : nullptr;
    if (!metrics || !c.thisObject())
        return {};
    const Value format = Value::object(c.thisObject());
    // The width comes only from a second argument. One that is NaN, infinite, zero or negative
    // turns wrapping off.
    const double width = c.args.size() > 1 ? c.vm.toNumber(c.arg(1)) : std::nan("");
    const bool wraps = std::isfinite(width) && width > 0;

    // A throwaway multiline field serves as the measuring frame. Times New Roman at 240 twips (12
    // px) is the base format, and the script's format overrides it field by field.
    model::EditText look(0);
    look.fontName = QStringLiteral("Times New Roman");
    look.fontHeight = 240;
    look.multiline = true;
    look.wordWrap = wraps;
    const double gutters = 2 * timeline::FieldGutter;
    // A wrapped frame is the requested width converted to twips. Otherwise it is UnboundedWidth
    // wide, and in both cases UnboundedWidth tall.
    look.bounds = QRectF(0, 0, wraps ? width * 20 : UnboundedWidth, UnboundedWidth);
    model::FieldFormat base = model::defaultFieldFormat(look);
    // The default format is built first and the TextFormat's specified fields are applied over it;
    // fields it leaves null keep the base values.
    readTextFormat(c.vm, format).applyTo(base);
    const model::FieldText content =
        model::FieldText::plain(QString::fromStdString(c.vm.toString(c.arg(0))), base);
    const timeline::FieldMeasure m = metrics->measure(look, content);
    // Empty text may measure no lines, so a default-constructed box stands in rather than indexing
    // an empty vector.
    const timeline::FieldLineBox first = m.lines.empty() ? timeline::FieldLineBox{} : m.lines.front();

    auto pixels = [](double twips) { return Value::number(std::round(twips / 20)); };
    Object* extent = c.vm.newObject();
    c.vm.setProperty(extent, "width", pixels(m.textWidth));
    c.vm.setProperty(extent, "height", pixels(m.textHeight));
    c.vm.setProperty(extent, "ascent", pixels(first.baseline - first.top));
    c.vm.setProperty(extent, "descent", pixels(first.bottom - first.baseline));
    // With a width, the requested width is echoed back unrounded and without a gutter. Otherwise
    // it is the content width plus the gutter on both sides, rounded to pixels. The height always
    // adds both gutters.
    c.vm.setProperty(extent, "textFieldWidth",
                     wraps ? Value::number(width) : pixels(m.contentWidth + gutters));
    c.vm.setProperty(extent, "textFieldHeight", pixels(m.textHeight + gutters));
    return Value::object(extent);
}

} // namespace

// The prototype gets getTextExtent and then becomes the global TextFormat class. makeTextFormat
// constructs through that global, so it can only produce a TextFormat once this has run.
void installTextFormatLibrary(Vm& vm)
{
    Object* prototype = vm.newObject();
    vm.method(prototype, "getTextExtent", getTextExtent);
    defineClass(vm, "TextFormat", prototype, textFormatConstructor);
}

} // namespace engine::script
