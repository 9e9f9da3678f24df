// TextField: fields placed from DefineEditText or made by createTextField,
// as scripts read and change them. Fields also take the display properties
// of clips. TextFormat and Selection live in their own files.

#include "Builtins.h"
#include "DisplayBinding.h"
#include "StyleSheets.h"
#include "TextFields.h"
#include "TextFormatValue.h"
#include "Vm.h"
#include "model/EditText.h"
#include "timeline/Instance.h"
#include "timeline/TimelineDriver.h"

#include <cmath>

namespace engine::script {

namespace {

// Yields the instance only when this is a clip object that the display resolves to an instance
// with a field look. Every getter below returns undefined and every setter does nothing when this
// is null, so the members read undefined on a clip that is not a field.
timeline::Instance* fieldOf(CallContext& c)
{
    DisplayBinding* display = c.vm.display();
    Object* o = c.thisObject();
    if (!display || !o || o->kind != ObjectKind::Clip)
        return nullptr;
    std::optional<DisplayBinding::Clip> clip = display->resolve(o);
    if (!clip || !clip->instance || !timeline::fieldLook(*clip->instance))
        return nullptr;
    return clip->instance;
}

// Dereferences the display without a check, so it may be called only after fieldOf succeeded,
// which proves that a display exists.
TextFields& fields(CallContext& c)
{
    return c.vm.display()->fields();
}

// Precondition: the field came from fieldOf, which checked that fieldLook is non-null.
const model::EditText& look(const timeline::Instance& field)
{
    return *timeline::fieldLook(field);
}

// Runs 'change' on the field of 'this'; its onScroller handler and
// listeners hear when that moved the field's scroll.
template <typename Change>
void watchingScroll(CallContext& c, Change change)
{
    // The mark must be taken before the change runs, so that announceScroll can compare the scroll
    // before and after and notify only on a real move.
    const TextFields::ScrollMark before = fields(c).markScroll(c.thisObject());
    change();
    fields(c).announceScroll(before);
}

// Changes the look and lets the field settle (size, scroll).
template <typename Change>
void changeLook(CallContext& c, timeline::Instance& field, Change change)
{
    watchingScroll(c, [&] {
        change(TextFields::editLook(field));
        // Settling inside the watch means that a scroll moved by a new size or wrap is announced
        // as well.
        fields(c).settle(field);
    });
}

Value color(const model::Rgba& rgba)
{
    // Packs the colour as 0xRRGGBB and drops alpha: r=255, g=128, b=0 gives 16744448.
    return Value::number((rgba.r << 16) | (rgba.g << 8) | rgba.b);
}

model::Rgba rgbaOf(CallContext& c, Value v)
{
    // Bits above 24 fall away in the byte casts, and alpha is always opaque; -1 becomes
    // 0xFFFFFFFF, which is white.
    const std::uint32_t rgb = std::uint32_t(c.vm.toInt32(v));
    return {std::uint8_t(rgb >> 16), std::uint8_t(rgb >> 8), std::uint8_t(rgb), 255};
}

// ---- content

Value getText(CallContext& c)
{
    timeline::Instance* field = fieldOf(c);
    return field ? c.vm.str(TextFields::text(*field)) : Value();
}

Value setText(CallContext& c)
{
    if (timeline::Instance* field = fieldOf(c)) {
        // The bound variable is written after the text changes, so it holds the new text.
        watchingScroll(c, [&] { fields(c).setText(*field, c.vm.toString(c.arg(0))); });
        c.vm.display()->storeFieldVariable(c.thisObject());
    }
    return {};
}

Value getHtmlText(CallContext& c)
{
    timeline::Instance* field = fieldOf(c);
    if (!field)
        return {};
    // A field without html returns its plain text for htmlText too.
    return c.vm.str(look(*field).html ? TextFields::html(*field) : TextFields::text(*field));
}

Value setHtmlText(CallContext& c)
{
    timeline::Instance* field = fieldOf(c);
    if (!field)
        return {};
    watchingScroll(c, [&] {
        if (look(*field).html) {
            // The sheet as it is now styles the markup.
            const std::optional<model::FieldStyleSheet> styles = stylesOfField(c.vm, c.thisObject());
            // The sheet is read at set time only, so later changes to the sheet do not restyle
            // text already shown; without a sheet a null pointer is passed.
            fields(c).setHtml(*field, c.vm.toString(c.arg(0)), styles ? &*styles : nullptr);
        } else
            fields(c).setText(*field, c.vm.toString(c.arg(0)));
    });
    c.vm.display()->storeFieldVariable(c.thisObject());
    return {};
}

Value getStyleSheet(CallContext& c)
{
    if (!fieldOf(c))
        return {};
    // Returns the very object that setStyleSheet stored, not a copy; undefined when none was ever
    // set.
    const Property* sheet = c.thisObject()->findOwn(FieldStyleSheetSlot, true);
    return sheet ? sheet->value : Value();
}

// A field with a style sheet shows styled markup and takes no typing.
Value setStyleSheet(CallContext& c)
{
    timeline::Instance* field = fieldOf(c);
    if (!field)
        return {};
    // Any non-object value, such as null, a string or a number, clears the sheet.
    const Value sheet = c.arg(0).asObject() ? c.arg(0) : Value();
    c.thisObject()->defineOwn(FieldStyleSheetSlot, sheet, DontEnum);
    // The look flag follows whether an object was stored, so clearing the sheet lifts its effect
    // on the look.
    changeLook(c, *field, [&](model::EditText& l) { l.styleSheet = sheet.asObject() != nullptr; });
    return {};
}

Value getLength(CallContext& c)
{
    timeline::Instance* field = fieldOf(c);
    return field ? Value::number(TextFields::state(*field).content->size()) : Value();
}

Value getVariable(CallContext& c)
{
    timeline::Instance* field = fieldOf(c);
    if (!field)
        return {};
    const QString& name = look(*field).variableName;
    // An empty name reads as null, not as an empty string.
    return name.isEmpty() ? Value::null() : c.vm.str(name.toStdString());
}

Value setVariable(CallContext& c)
{
    if (timeline::Instance* field = fieldOf(c)) {
        // null and undefined unbind by storing an empty name; anything else is turned into a
        // string, so 5 binds "5".
        const QString name = c.arg(0).isNullish() ? QString() : QString::fromStdString(c.vm.toString(c.arg(0)));
        changeLook(c, *field, [&](model::EditText& l) { l.variableName = name; });
    }
    return {};
}

// ---- flags and colours

template <bool model::EditText::*Member>
Value getFlag(CallContext& c)
{
    // One instantiation per boolean member of the look, so each flag property shares the same
    // logic.
    timeline::Instance* field = fieldOf(c);
    return field ? Value::boolean(look(*field).*Member) : Value();
}

template <bool model::EditText::*Member>
Value setFlag(CallContext& c)
{
    if (timeline::Instance* field = fieldOf(c)) {
        // Any value is coerced to a boolean, so the flag is never left unchanged by an odd
        // argument.
        const bool on = c.vm.toBoolean(c.arg(0));
        changeLook(c, *field, [&](model::EditText& l) { l.*Member = on; });
    }
    return {};
}

template <model::Rgba model::EditText::*Member>
Value getColor(CallContext& c)
{
    timeline::Instance* field = fieldOf(c);
    return field ? color(look(*field).*Member) : Value();
}

template <model::Rgba model::EditText::*Member>
Value setColor(CallContext& c)
{
    if (timeline::Instance* field = fieldOf(c)) {
        const model::Rgba rgba = rgbaOf(c, c.arg(0));
        changeLook(c, *field, [&](model::EditText& l) { l.*Member = rgba; });
    }
    return {};
}

Value getTextColor(CallContext& c)
{
    timeline::Instance* field = fieldOf(c);
    // Reads the colour at character 0, passing the field's new-text format along with it.
    return field ? color(TextFields::state(*field).content->formatAt(0, TextFields::newFormat(*field)).color)
                 : Value();
}

// The colour of all the text, and of text to come.
Value setTextColor(CallContext& c)
{
    timeline::Instance* field = fieldOf(c);
    if (!field)
        return {};
    const model::Rgba rgba = rgbaOf(c, c.arg(0));
    timeline::FieldState& s = TextFields::state(*field);
    // The content is shared and const, so it is copied, recoloured over its whole length and
    // swapped in as a new object.
    model::FieldText content = *s.content;
    model::FieldFormatChange change;
    change.color = rgba;
    content.applyFormat(0, content.size(), change);
    s.content = std::make_shared<const model::FieldText>(std::move(content));
    // Only an explicitly set new-text format is recoloured; the look colour below is set in every
    // case.
    if (s.newFormat)
        s.newFormat->color = rgba;
    changeLook(c, *field, [&](model::EditText& l) { l.color = rgba; });
    return {};
}

Value getSelectable(CallContext& c)
{
    timeline::Instance* field = fieldOf(c);
    // Stored inverted as noSelect, so the getter negates it.
    return field ? Value::boolean(!look(*field).noSelect) : Value();
}

Value setSelectable(CallContext& c)
{
    if (timeline::Instance* field = fieldOf(c)) {
        const bool on = c.vm.toBoolean(c.arg(0));
        changeLook(c, *field, [&](model::EditText& l) { l.noSelect = !on; });
    }
    return {};
}

Value getType(CallContext& c)
{
    timeline::Instance* field = fieldOf(c);
    // The look's readOnly flag is the only thing that separates "dynamic" from "input".
    return field ? c.vm.str(look(*field).readOnly ? "dynamic" : "input") : Value();
}

Value setType(CallContext& c)
{
    timeline::Instance* field = fieldOf(c);
    const std::string type = c.vm.toString(c.arg(0));
    // Strings other than these two leave the type unchanged.
    if (field && (type == "input" || type == "dynamic"))
        changeLook(c, *field, [&](model::EditText& l) { l.readOnly = type == "dynamic"; });
    return {};
}

Value getAutoSize(CallContext& c)
{
    timeline::Instance* field = fieldOf(c);
    if (!field)
        return {};
    switch (look(*field).autoSize) {
    case model::FieldAutoSize::Left: return c.vm.str("left");
    case model::FieldAutoSize::Center: return c.vm.str("center");
    case model::FieldAutoSize::Right: return c.vm.str("right");
    case model::FieldAutoSize::None: break;
    }
    // Reached for None and for any value outside the listed cases.
    return c.vm.str("none");
}

Value setAutoSize(CallContext& c)
{
    timeline::Instance* field = fieldOf(c);
    if (!field)
        return {};
    const Value v = c.arg(0);
    model::FieldAutoSize mode = model::FieldAutoSize::None;
    // true maps to left and false to none; strings pick a side, and anything else, including the
    // string "true", gives none.
    if (v.isBoolean()) {
        mode = c.vm.toBoolean(v) ? model::FieldAutoSize::Left : model::FieldAutoSize::None;
    } else {
        const std::string name = c.vm.toString(v);
        mode = name == "left" ? model::FieldAutoSize::Left
            : name == "center" ? model::FieldAutoSize::Center
            : name == "right"  ? model::FieldAutoSize::Right
                               : model::FieldAutoSize::None;
    }
    changeLook(c, *field, [&](model::EditText& l) { l.autoSize = mode; });
    return {};
}

Value getMaxChars(CallContext& c)
{
    timeline::Instance* field = fieldOf(c);
    if (!field)
        return {};
    // A limit of zero or less means no limit and reads as null.
    return look(*field).maxLength > 0 ? Value::number(look(*field).maxLength) : Value::null();
}

Value setMaxChars(CallContext& c)
{
    if (timeline::Instance* field = fieldOf(c)) {
        // null or undefined store 0, which means no limit; negative numbers also clamp to 0.
        const int limit = c.arg(0).isNullish() ? 0 : std::max(0, int(c.vm.toInt32(c.arg(0))));
        changeLook(c, *field, [&](model::EditText& l) { l.maxLength = limit; });
    }
    return {};
}

Value getRestrict(CallContext& c)
{
    timeline::Instance* field = fieldOf(c);
    if (!field)
        return {};
    const auto& restrict = look(*field).restrict;
    // An absent restriction reads null, which differs from an empty string that was set.
    return restrict ? c.vm.str(restrict->toStdString()) : Value::null();
}

Value setRestrict(CallContext& c)
{
    if (timeline::Instance* field = fieldOf(c)) {
        std::optional<QString> restrict;
        if (!c.arg(0).isNullish())
            restrict = QString::fromStdString(c.vm.toString(c.arg(0)));
        changeLook(c, *field, [&](model::EditText& l) { l.restrict = restrict; });
    }
    return {};
}

Value getTabIndex(CallContext& c)
{
    timeline::Instance* field = fieldOf(c);
    // -1 marks no index and reads as undefined; null or undefined on set store -1.
    return field && look(*field).tabIndex >= 0 ? Value::number(look(*field).tabIndex) : Value();
}

Value setTabIndex(CallContext& c)
{
    if (timeline::Instance* field = fieldOf(c)) {
        // Negative numbers clamp to 0, so only null or undefined clear the index.
        const int index = c.arg(0).isNullish() ? -1 : std::max(0, int(c.vm.toInt32(c.arg(0))));
        changeLook(c, *field, [&](model::EditText& l) { l.tabIndex = index; });
    }
    return {};
}

// ---- scrolling and extent

Value getScroll(CallContext& c)
{
    timeline::Instance* field = fieldOf(c);
    return field ? Value::number(TextFields::state(*field).scroll) : Value();
}

Value setScroll(CallContext& c)
{
    if (timeline::Instance* field = fieldOf(c)) {
        watchingScroll(c, [&] {
            // The lower bound is 1; settling may pull the value down to the field's real range.
            TextFields::state(*field).scroll = std::max(1, int(c.vm.toInt32(c.arg(0))));
            fields(c).settle(*field);
        });
    }
    return {};
}

Value getMaxScroll(CallContext& c)
{
    timeline::Instance* field = fieldOf(c);
    return field ? Value::number(fields(c).maxScroll(*field)) : Value();
}

Value getBottomScroll(CallContext& c)
{
    timeline::Instance* field = fieldOf(c);
    return field ? Value::number(fields(c).bottomScroll(*field)) : Value();
}

Value getHScroll(CallContext& c)
{
    timeline::Instance* field = fieldOf(c);
    // hscroll is kept in twips and reported in pixels, rounded: 150 twips reads 8.
    return field ? Value::number(std::round(TextFields::state(*field).hscroll / 20)) : Value();
}

Value setHScroll(CallContext& c)
{
    if (timeline::Instance* field = fieldOf(c)) {
        watchingScroll(c, [&] {
            // Pixels become twips and negatives clamp to 0: 3.5 stores 70.
            TextFields::state(*field).hscroll = std::max(0.0, c.vm.toNumber(c.arg(0)) * 20);
            fields(c).settle(*field);
        });
    }
    return {};
}

Value getMaxHScroll(CallContext& c)
{
    timeline::Instance* field = fieldOf(c);
    // Twips become whole pixels, as in hscroll.
    return field ? Value::number(std::round(fields(c).maxHScroll(*field) / 20)) : Value();
}

Value getTextWidth(CallContext& c)
{
    timeline::Instance* field = fieldOf(c);
    // Measured in twips and rounded to whole pixels.
    return field ? Value::number(std::round(fields(c).measure(*field).textWidth / 20)) : Value();
}

Value getTextHeight(CallContext& c)
{
    timeline::Instance* field = fieldOf(c);
    return field ? Value::number(std::round(fields(c).measure(*field).textHeight / 20)) : Value();
}

// ---- formats

// The character range of getTextFormat / setTextFormat arguments: none is
// the whole text, one is that character, two a span.
std::pair<int, int> rangeOf(CallContext& c, const timeline::Instance& field, std::size_t count)
{
    // With a size of 10: no arguments give [0,10), (3) gives [3,4), (12) gives the empty [10,10),
    // and (4,2) gives the empty [4,4), since the end is clamped to at least the start.
    const int size = timeline::fieldStateOf(field).content->size();
    if (count == 0)
        return {0, size};
    const int begin = std::clamp(int(c.vm.toInteger(c.arg(0))), 0, size);
    if (count == 1)
        return {begin, std::min(begin + 1, size)};
    return {begin, std::clamp(int(c.vm.toInteger(c.arg(1))), begin, size)};
}

Value getTextFormat(CallContext& c)
{
    timeline::Instance* field = fieldOf(c);
    if (!field)
        return {};
    // Arguments beyond the second are ignored.
    const auto [begin, end] = rangeOf(c, *field, std::min<std::size_t>(c.args.size(), 2));
    const timeline::FieldState& s = TextFields::state(*field);
    model::FieldFormatChange common = s.content->commonFormat(begin, end);
    // The common format of an empty range carries nothing, so the format at that position is
    // reported instead.
    if (begin == end) {
        const model::FieldFormat f = s.content->formatAt(begin, TextFields::newFormat(*field));
        common = model::FieldFormatChange::of(f);
    }
    return makeTextFormat(c.vm, common);
}

Value setTextFormat(CallContext& c)
{
    timeline::Instance* field = fieldOf(c);
    if (!field || c.args.empty())
        return {};
    // The format is always the last argument: (fmt) covers the whole text, (2, fmt) character 2,
    // and (2, 5, fmt) the span [2,5).
    const std::size_t count = c.args.size() - 1;
    Value format = c.args.back();
    const auto [begin, end] = rangeOf(c, *field, std::min<std::size_t>(count, 2));
    timeline::FieldState& s = TextFields::state(*field);
    // The format is applied to a copy outside the watch; only the swap and the settle run inside
    // it, where they can move the scroll.
    model::FieldText content = *s.content;
    content.applyFormat(begin, end, readTextFormat(c.vm, format));
    watchingScroll(c, [&] {
        s.content = std::make_shared<const model::FieldText>(std::move(content));
        fields(c).settle(*field);
    });
    return {};
}

Value getNewTextFormat(CallContext& c)
{
    timeline::Instance* field = fieldOf(c);
    if (!field)
        return {};
    const model::FieldFormat f = TextFields::newFormat(*field);
    return makeTextFormat(c.vm, model::FieldFormatChange::of(f));
}

Value setNewTextFormat(CallContext& c)
{
    timeline::Instance* field = fieldOf(c);
    if (!field)
        return {};
    // Starts from the current new-text format, so members left unset in the TextFormat keep their
    // values; existing text is untouched, so nothing settles.
    model::FieldFormat f = TextFields::newFormat(*field);
    readTextFormat(c.vm, c.arg(0)).applyTo(f);
    TextFields::state(*field).newFormat = f;
    return {};
}

// ---- editing

Value replaceSel(CallContext& c)
{
    timeline::Instance* field = fieldOf(c);
    if (!field)
        return {};
    const timeline::FieldState& s = TextFields::state(*field);
    // Without a caret, the text is inserted at the end, since the range is [size, size).
    const timeline::FieldCaret caret = s.caret.value_or(timeline::FieldCaret{s.content->size(), s.content->size()});
    watchingScroll(c, [&] {
        fields(c).replaceRange(*field, caret.begin(), caret.end(), QString::fromStdString(c.vm.toString(c.arg(0))));
    });
    return {};
}

Value replaceText(CallContext& c)
{
    timeline::Instance* field = fieldOf(c);
    if (!field)
        return {};
    const int size = TextFields::state(*field).content->size();
    const int begin = std::clamp(int(c.vm.toInteger(c.arg(0))), 0, size);
    // The end is clamped to at least the start, so reversed arguments insert at the start and
    // remove nothing.
    const int end = std::clamp(int(c.vm.toInteger(c.arg(1))), begin, size);
    watchingScroll(c, [&] { fields(c).replaceRange(*field, begin, end, QString::fromStdString(c.vm.toString(c.arg(2)))); });
    return {};
}

Value removeTextField(CallContext& c)
{
    std::optional<DisplayBinding::Clip> clip =
        c.vm.display() ? c.vm.display()->resolve(c.thisObject()) : std::nullopt;
    // Only instances made by scripts are removed; fields placed by the timeline stay.
    if (fieldOf(c) && clip && clip->instance && clip->instance->runtime.scriptCreated)
        c.vm.display()->remove(c.thisObject());
    return {};
}

// createTextField(name, depth, x, y, width, height) on clips: a dynamic
// single-line field in the device serif at 12 px, black, without border.
Value createTextField(CallContext& c)
{
    DisplayBinding* display = c.vm.display();
    // Fewer than six arguments create nothing.
    if (!display || !display->attached() || c.args.size() < 6)
        return {};
    std::optional<DisplayBinding::Clip> where = display->resolve(c.thisObject());
    const double depth = std::trunc(c.vm.toNumber(c.arg(1))) + kScriptDepthOffset;
    // The depth is truncated and shifted before the check; written as a negation so that a NaN
    // depth fails too.
    if (!where || !where->state || !(depth >= 0 && depth <= kMaxMadeDepth + kScriptDepthOffset))
        return {};
    auto field = std::make_shared<model::EditText>(0);
    const double x = c.vm.toNumber(c.arg(2)), y = c.vm.toNumber(c.arg(3));
    const double w = c.vm.toNumber(c.arg(4)), h = c.vm.toNumber(c.arg(5));
    // The sum is non-finite when any of the four values is NaN or infinite.
    if (!std::isfinite(x + y + w + h))
        return {};
    // Pixels become twips, and negative sizes become 0.
    field->bounds = QRectF(0, 0, std::max(0.0, w) * 20, std::max(0.0, h) * 20);
    field->readOnly = true;
    field->fontName = QStringLiteral("Times New Roman");
    // In twips: 240 is 12 px.
    field->fontHeight = 240;
    model::Placement placement;
    placement.name = c.vm.toString(c.arg(0));
    placement.matrix = QTransform::fromTranslate(x * 20, y * 20);
    std::optional<timeline::Instance> made =
        display->driver()->instantiate(0, where->level, placement, std::move(field));
    if (!made)
        return {};
    Object* object = display->insert(c.thisObject(), timeline::Depth(depth), std::move(*made));
    // Scripts of version 8 and up get the new field object; earlier ones get undefined.
    return c.vm.version() >= 8 && object ? Value::object(object) : Value();
}

// Builds nothing, so new TextField() gives no working field; only placement or createTextField
// does.
Value constructField(CallContext&)
{
    return {};
}

} // namespace

void installTextFieldLibrary(Vm& vm)
{
    // Fields share the clip members for position and display; what they
    // add sits on their own prototype.
    Object* p = vm.newObject();
    // Lookups fall back to the clip prototype, so fields take the clip members they do not
    // override.
    p->proto = vm.clipPrototype();
    Object* constructor = defineClass(vm, "TextField", p, constructField);
    // Puts StyleSheet on the constructor, making it TextField.StyleSheet.
    installStyleSheetLibrary(vm, constructor);
    accessor(vm, p, "text", getText, setText);
    accessor(vm, p, "htmlText", getHtmlText, setHtmlText);
    accessor(vm, p, "html", getFlag<&model::EditText::html>, setFlag<&model::EditText::html>);
    accessor(vm, p, "styleSheet", getStyleSheet, setStyleSheet);
    accessor(vm, p, "condenseWhite", getFlag<&model::EditText::condenseWhite>,
             setFlag<&model::EditText::condenseWhite>);
    accessor(vm, p, "variable", getVariable, setVariable);
    accessor(vm, p, "length", getLength);
    accessor(vm, p, "wordWrap", getFlag<&model::EditText::wordWrap>, setFlag<&model::EditText::wordWrap>);
    accessor(vm, p, "multiline", getFlag<&model::EditText::multiline>, setFlag<&model::EditText::multiline>);
    accessor(vm, p, "password", getFlag<&model::EditText::password>, setFlag<&model::EditText::password>);
    accessor(vm, p, "border", getFlag<&model::EditText::border>, setFlag<&model::EditText::border>);
    accessor(vm, p, "background", getFlag<&model::EditText::background>, setFlag<&model::EditText::background>);
    accessor(vm, p, "embedFonts", getFlag<&model::EditText::useOutlines>, setFlag<&model::EditText::useOutlines>);
    accessor(vm, p, "borderColor", getColor<&model::EditText::borderColor>, setColor<&model::EditText::borderColor>);
    accessor(vm, p, "backgroundColor", getColor<&model::EditText::backgroundColor>,
             setColor<&model::EditText::backgroundColor>);
    accessor(vm, p, "textColor", getTextColor, setTextColor);
    accessor(vm, p, "selectable", getSelectable, setSelectable);
    accessor(vm, p, "type", getType, setType);
    accessor(vm, p, "autoSize", getAutoSize, setAutoSize);
    accessor(vm, p, "maxChars", getMaxChars, setMaxChars);
    accessor(vm, p, "restrict", getRestrict, setRestrict);
    accessor(vm, p, "tabIndex", getTabIndex, setTabIndex);
    accessor(vm, p, "scroll", getScroll, setScroll);
    accessor(vm, p, "maxscroll", getMaxScroll);
    accessor(vm, p, "bottomScroll", getBottomScroll);
    accessor(vm, p, "hscroll", getHScroll, setHScroll);
    accessor(vm, p, "maxhscroll", getMaxHScroll);
    accessor(vm, p, "textWidth", getTextWidth);
    accessor(vm, p, "textHeight", getTextHeight);
    accessor(vm, p, "mouseWheelEnabled", getFlag<&model::EditText::mouseWheelEnabled>,
             setFlag<&model::EditText::mouseWheelEnabled>);
    vm.method(p, "getTextFormat", getTextFormat);
    vm.method(p, "setTextFormat", setTextFormat);
    vm.method(p, "getNewTextFormat", getNewTextFormat);
    vm.method(p, "setNewTextFormat", setNewTextFormat);
    vm.method(p, "replaceSel", replaceSel);
    vm.method(p, "replaceText", replaceText);
    vm.method(p, "removeTextField", removeTextField);
    // Added to the clip prototype, not to the field prototype, because clips create fields.
    vm.method(vm.clipPrototype(), "createTextField", createTextField);
    installTextFormatLibrary(vm);
    installSelectionLibrary(vm);
}

} // namespace engine::script
