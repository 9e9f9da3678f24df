/*
 * Keeps the running state of text fields and changes it for scripts and for viewer input: content,
 * focus, caret and selection, clipboard keys, input-method text, scrolling and fields that size
 * themselves to their text. Each entry point resolves a stage object through DisplayBinding to a
 * timeline Instance and edits its FieldState, which state() creates on first use. Content edits go
 * through replaceRange and then settle, which clamps the caret and scroll and refits a self-sizing
 * field. Viewer edits then go through userEdited to store the bound variable and fire onChanged.
 * Input that may scroll is wrapped in markScroll/announceScroll so onScroller fires only on a real
 * move. Without metrics_, measuring yields no lines, and resizing and caret placement by point are
 * skipped.
 */
#include "TextFields.h"

#include "DisplayBinding.h"
#include "Vm.h"
#include "model/EditText.h"
#include "timeline/Instance.h"
#include "timeline/ScriptHost.h"

#include <algorithm>
#include <functional>

namespace engine::script {

namespace {

// Key codes as scripts see them.
enum KeyCode : int {
    // Compared against the keyCode given to key(); letters are only acted on together with the
    // control modifier.
    KeyBackspace = 8,
    KeyTab = 9,
    KeyEnter = 13,
    KeyEnd = 35,
    KeyHome = 36,
    KeyLeft = 37,
    KeyUp = 38,
    KeyRight = 39,
    KeyDown = 40,
    KeyDelete = 46,
    KeyA = 65,
    KeyC = 67,
    KeyV = 86,
    KeyX = 88,
};

// Paragraphs are stored ending in this character: typed or pasted '\n' and '\r' become it, and
// copying turns it back into '\n'.
constexpr QChar ParagraphEnd = u'\r';

// One character back, taking a surrogate pair as one character. With a pair at 1 and 2, index 3
// steps to 2, which is a low surrogate after a high one, so it returns 1. Indices at or below 0
// give 0.
int previousIndex(const QString& text, int index)
{
    if (index <= 0)
        return 0;
    --index;
    if (index > 0 && text[index].isLowSurrogate() && text[index - 1].isHighSurrogate())
        --index;
    return index;
}

// One character forward, with pairs kept whole. With a pair at 1 and 2, index 1 steps to 2, a low
// surrogate after a high one, so it returns 3. An index at or past the end gives the text size.
int nextIndex(const QString& text, int index)
{
    if (index >= text.size())
        return int(text.size());
    ++index;
    if (index < text.size() && text[index].isLowSurrogate() && text[index - 1].isHighSurrogate())
        ++index;
    return index;
}

// The first line whose end is at or after the index. An index past every line falls on the last
// line, and the result is null only when the measure has no lines.
const timeline::FieldLineBox* lineAt(const timeline::FieldMeasure& m, int index)
{
    for (const timeline::FieldLineBox& line : m.lines) {
        if (index <= line.end)
            return &line;
    }
    return m.lines.empty() ? nullptr : &m.lines.back();
}

// Lines shown from line 'scroll' (from 1) in a box 'room' twips high; at
// least one.
int linesShownFrom(const timeline::FieldMeasure& m, int scroll, double room)
{
    // 'scroll' is clamped to 1..line count and made zero-based. With 5 lines and scroll 9, first
    // is 4. With no lines, first is 0, so the check below returns 1.
    const std::size_t first = std::size_t(std::clamp(scroll, 1, int(std::max<std::size_t>(m.lines.size(), 1))) - 1);
    if (first >= m.lines.size())
        return 1;
    const double top = m.lines[first].top;
    int shown = 0;
    // Counts lines whose bottom lies within 'room' of the first shown line's top, allowing half a
    // twip. With top 0, room 40 and bottoms 20, 40.3 and 60, two lines are shown.
    for (std::size_t i = first; i < m.lines.size() && m.lines[i].bottom - top <= room + 0.5; ++i)
        ++shown;
    // A first line taller than the box still counts as shown.
    return std::max(shown, 1);
}

double textRoom(const model::EditText& look)
{
    // The box height less the gutter above and below, never negative.
    return std::max(0.0, look.bounds.height() - 2 * timeline::FieldGutter);
}

} // namespace

// Walks the codes once, switching between including and excluding at each '^'. With "A-Z^Q", 'B'
// is included and allowed, and 'Q' is both included and excluded, so it is refused. With "^0-9",
// nothing is included, so any code outside the digits is allowed.
bool restrictAllows(const QString& restrict, char32_t c)
{
    const QList<uint> codes = restrict.toUcs4();
    bool excluding = false;
    bool anyIncluded = false;
    bool included = false;
    bool excluded = false;
    for (qsizetype i = 0; i < codes.size(); ++i) {
        uint from = codes[i];
        if (from == '^') {
            excluding = !excluding;
            continue;
        }
        // A backslash takes the next code literally, so "\-" is a plain '-' and "\^" a plain '^'.
        // A trailing backslash stands for itself.
        if (from == '\\' && i + 1 < codes.size())
            from = codes[++i];
        uint to = from;
        // A '-' with a code after it makes a range, and that end may be escaped too. The index
        // skips past the range so the end is not read again.
        if (i + 2 < codes.size() && codes[i + 1] == '-') {
            to = codes[i + 2];
            if (to == '\\' && i + 3 < codes.size()) {
                to = codes[i + 3];
                ++i;
            }
            i += 2;
        }
        // min and max make "Z-A" match the same codes as "A-Z".
        const bool hit = c >= std::min(from, to) && c <= std::max(from, to);
        if (excluding)
            excluded = excluded || hit;
        else {
            anyIncluded = true;
            included = included || hit;
        }
    }
    // An exclusion wins over any inclusion, wherever it stands in the filter.
    if (excluded)
        return false;
    // Only exclusions: everything else may be typed.
    return anyIncluded ? included : !codes.isEmpty();
}

TextFields::TextFields(Vm& vm, DisplayBinding& display) : vm_(vm), display_(display) {}

// Made once from the field's definition and then kept in runtime.field, so later calls share the
// caret, scroll and content.
timeline::FieldState& TextFields::state(timeline::Instance& field)
{
    if (!field.runtime.field)
        field.runtime.field = timeline::fieldStateOf(field);
    return *field.runtime.field;
}

// Copy on write: the look is held by a shared pointer, so it is cloned and the clone installed
// before changes. Other holders of the old look keep it unchanged. The returned reference is into
// the new copy.
model::EditText& TextFields::editLook(timeline::Instance& field)
{
    timeline::FieldState& s = state(field);
    auto copy = std::make_shared<model::EditText>(*s.look);
    model::EditText& look = *copy;
    s.look = std::move(copy);
    return look;
}

// Reads without creating running state: a stored newFormat if there is one, else a default built
// from the field's look.
model::FieldFormat TextFields::newFormat(const timeline::Instance& field)
{
    if (field.runtime.field && field.runtime.field->newFormat)
        return *field.runtime.field->newFormat;
    return model::defaultFieldFormat(*timeline::fieldLook(field));
}

// With no running state yet, the text is read through fieldStateOf without storing the state on
// the field.
std::string TextFields::text(const timeline::Instance& field)
{
    if (field.runtime.field)
        return field.runtime.field->content->text().toStdString();
    return timeline::fieldStateOf(field).content->text().toStdString();
}

std::string TextFields::html(const timeline::Instance& field)
{
    return timeline::fieldStateOf(field).content->toHtml().toStdString();
}

// Replaces all content with plain text in the field's new-text format, then settles so the caret
// and scroll fit the new text.
void TextFields::setText(timeline::Instance& field, const std::string& text)
{
    timeline::FieldState& s = state(field);
    s.content = std::make_shared<const model::FieldText>(
        model::FieldText::plain(QString::fromStdString(text), newFormat(field)));
    settle(field);
}

// The look's condenseWhite setting and the optional style sheet go to the markup parser.
void TextFields::setHtml(timeline::Instance& field, const std::string& markup, const model::FieldStyleSheet* styles)
{
    timeline::FieldState& s = state(field);
    s.content = std::make_shared<const model::FieldText>(
        model::FieldText::html(QString::fromStdString(markup), newFormat(field), {s.look->condenseWhite, styles}));
    settle(field);
}

// Content is shared as const, so the edit goes to a copy that then replaces it.
void TextFields::replaceRange(timeline::Instance& field, int begin, int end, const QString& text)
{
    timeline::FieldState& s = state(field);
    model::FieldText content = *s.content;
    // New text continues the format of the character before it.
    const model::FieldFormat format = content.formatAt(begin > 0 ? begin - 1 : 0, newFormat(field));
    content.replace(begin, end, text, format);
    s.content = std::make_shared<const model::FieldText>(std::move(content));
    // Only a field with a caret (a focused one) has its caret moved, to just after the new text.
    // Inserting "xy" at 2 puts it at 4.
    if (s.caret) {
        const int at = std::clamp(begin, 0, s.content->size()) + int(text.size());
        s.caret = timeline::FieldCaret{at, at};
    }
    settle(field);
}

void TextFields::settle(timeline::Instance& field)
{
    timeline::FieldState& s = state(field);
    // Clamps both caret ends into the content first, so a shorter text never leaves the caret past
    // its end.
    if (s.caret) {
        const int size = s.content->size();
        s.caret->anchor = std::clamp(s.caret->anchor, 0, size);
        s.caret->position = std::clamp(s.caret->position, 0, size);
    }
    // Without metrics, nothing can be measured, so size and scroll are left as they are.
    if (!metrics_)
        return;
    const model::EditText& look = *s.look;
    // The height always fits the text. The width fits only without word wrap, where the text sets
    // its own width.
    if (look.autoSize != model::FieldAutoSize::None) {
        const timeline::FieldMeasure m = metrics_->measure(look, *s.content);
        QRectF bounds = look.bounds;
        const double height = m.textHeight + 2 * timeline::FieldGutter;
        if (!look.wordWrap) {
            const double width = m.contentWidth + 2 * timeline::FieldGutter;
            // The autoSize mode picks the edge that stays put. With Center, a center x of 100 and
            // a new width of 60 give left 70. Right keeps the right edge, and any other mode keeps
            // the left.
            const double left = look.autoSize == model::FieldAutoSize::Center ? bounds.center().x() - width / 2
                : look.autoSize == model::FieldAutoSize::Right               ? bounds.right() - width
                                                                               : bounds.left();
            bounds.setLeft(left);
            bounds.setWidth(width);
        }
        // setHeight keeps the top edge, so a self-sizing field grows downward.
        bounds.setHeight(height);
        // The look is copied only when the bounds really change.
        if (bounds != look.bounds)
            editLook(field).bounds = bounds;
    }
    // Scroll is clamped after resizing because maxScroll depends on the new height.
    s.scroll = std::clamp(s.scroll, 1, maxScroll(field));
    s.hscroll = std::clamp(s.hscroll, 0.0, maxHScroll(field));
}

timeline::FieldMeasure TextFields::measure(const timeline::Instance& field) const
{
    if (!metrics_)
        return {};
    // Measures a snapshot of the state, so a field without running state can still be measured.
    const timeline::FieldState s = timeline::fieldStateOf(field);
    return metrics_->measure(*s.look, *s.content);
}

int TextFields::maxScroll(const timeline::Instance& field) const
{
    const timeline::FieldMeasure m = measure(field);
    const int lines = int(m.lines.size());
    const double room = textRoom(*timeline::fieldLook(field));
    int scroll = std::max(lines, 1);
    while (scroll > 1 && linesShownFrom(m, scroll - 1, room) + scroll - 2 >= lines)
        --scroll;
    return scroll;
}

// The last line in view: scroll plus lines shown, minus one, capped at the line count. With scroll
// 3, 4 lines fitting and 5 lines, it is 5.
int TextFields::bottomScroll(const timeline::Instance& field) const
{
    const timeline::FieldMeasure m = measure(field);
    const int scroll = field.runtime.field ? field.runtime.field->scroll : 1;
    return std::min(int(std::max<std::size_t>(m.lines.size(), 1)),
                    scroll + linesShownFrom(m, scroll, textRoom(*timeline::fieldLook(field))) - 1);
}

// How far the text can slide left: content width beyond the box less its gutters. With content 500
// and room 300, it is 200. Always 0 with word wrap.
double TextFields::maxHScroll(const timeline::Instance& field) const
{
    const model::EditText& look = *timeline::fieldLook(field);
    if (look.wordWrap)
        return 0;
    const double room = look.bounds.width() - 2 * timeline::FieldGutter;
    return std::max(0.0, measure(field).contentWidth - room);
}

// ---- focus

timeline::Instance* TextFields::focusedInstance() const
{
    // The focus may be a clip. Only an object that resolves to an instance with a field look
    // counts here.
    if (!focus_)
        return nullptr;
    std::optional<DisplayBinding::Clip> found = display_.resolve(focus_);
    if (!found || !found->instance || !timeline::fieldLook(*found->instance))
        return nullptr;
    return found->instance;
}

bool TextFields::focusable(const timeline::Instance& field, bool byTab) const
{
    const model::EditText* look = timeline::fieldLook(field);
    // A hidden field never takes the focus.
    if (!look || field.runtime.hidden)
        return false;
    // Tab visits input fields; clicks and scripts also focus fields whose
    // text can be selected and copied.
    return look->editable() || (!byTab && !look->noSelect);
}

bool TextFields::setFocus(Object* field)
{
    // Refocusing the current object does nothing and fires no events.
    if (field == focus_)
        return true;
    timeline::Instance* next = nullptr;
    if (field) {
        std::optional<DisplayBinding::Clip> found = display_.resolve(field);
        // An object that can't be resolved, or a field that can't take the focus, leaves the focus
        // as it was.
        if (!found || !found->instance)
            return false;
        // A clip takes the focus too (components track it); only a field
        // gets a caret.
        const bool clip = found->instance->isSprite() && !found->instance->runtime.hidden;
        if (!clip && !focusable(*found->instance, false))
            return false;
        if (!clip)
            next = found->instance;
    }
    Object* old = focus_;
    // Must run before focus_ changes, since focusedInstance resolves focus_. The old field loses
    // its caret and any uncommitted input-method text.
    if (timeline::Instance* before = focusedInstance()) {
        state(*before).caret.reset();
        state(*before).preedit.clear();
    }
    focus_ = field;
    dragging_ = false;
    // A newly focused field selects all its text. pointerDown then narrows this to a caret at the
    // press.
    if (next) {
        timeline::FieldState& s = state(*next);
        s.caret = timeline::FieldCaret{0, s.content->size()};
    }
    // Events fire after the state has changed, so handlers see the new focus.
    fireFocusEvents(old, field);
    return true;
}

void TextFields::fireFocusEvents(Object* from, Object* to)
{
    const Value fromValue = from ? Value::object(from) : Value::null();
    const Value toValue = to ? Value::object(to) : Value::null();
    // Calls the named handler on the target with one argument. A null side is skipped.
    auto notify = [&](Object* target, const char* handler, Value argument) {
        if (!target)
            return;
        Value fn = vm_.get(Value::object(target), handler);
        vm_.call(fn, Value::object(target), std::span(&argument, 1));
    };
    // The old field hears which object takes the focus, and the new one hears where it came from.
    // The Selection object then broadcasts both.
    notify(from, "onKillFocus", toValue);
    notify(to, "onSetFocus", fromValue);
    Value selection = vm_.get(Value::object(vm_.global()), "Selection");
    const Value args[] = {vm_.str("onSetFocus"), fromValue, toValue};
    vm_.call(vm_.get(selection, "broadcastMessage"), selection, args);
}

void TextFields::forget(Object* object)
{
    // Drops the focus without events and without touching the field's caret.
    if (focus_ == object) {
        focus_ = nullptr;
        dragging_ = false;
    }
}

bool TextFields::focusedTakesText() const
{
    const timeline::Instance* field = focusedInstance();
    return field && timeline::fieldLook(*field)->editable();
}

std::optional<QRectF> TextFields::caretOnStage() const
{
    const timeline::Instance* field = focusedInstance();
    // Needs a focused field with a caret, metrics and a transform to the stage.
    if (!field || !metrics_ || !field->runtime.field || !field->runtime.field->caret)
        return std::nullopt;
    std::optional<QTransform> toStage = display_.toStage(focus_);
    if (!toStage)
        return std::nullopt;
    // While an input method composes, its candidates follow the caret
    // inside the composition.
    const timeline::FieldState& s = *field->runtime.field;
    // shownCaret comes from the state, so the rectangle is computed in field coordinates and then
    // mapped to the stage.
    return toStage->mapRect(metrics_->caretRect(s, s.shownCaret()));
}

std::vector<Object*> TextFields::tabOrder() const
{
    std::vector<std::pair<Object*, int>> found; // with their tabIndex
    // Fields are gathered in the order fieldObjects gives, keeping only those that Tab may visit.
    for (Object* field : display_.fieldObjects()) {
        std::optional<DisplayBinding::Clip> clip = display_.resolve(field);
        if (clip && clip->instance && focusable(*clip->instance, true))
            found.emplace_back(field, timeline::fieldLook(*clip->instance)->tabIndex);
    }
    // Once any field names its place, only such fields take part.
    const bool indexed = std::any_of(found.begin(), found.end(), [](const auto& f) { return f.second >= 0; });
    // Negative indices are dropped. The stable sort keeps fields with equal tabIndex in gathered
    // order, so indices -1, 2 and 0 give the order 0, 2.
    if (indexed) {
        std::erase_if(found, [](const auto& f) { return f.second < 0; });
        std::stable_sort(found.begin(), found.end(), [](const auto& a, const auto& b) { return a.second < b.second; });
    }
    std::vector<Object*> order;
    for (const auto& f : found)
        order.push_back(f.first);
    return order;
}

// Tab counts as taken whenever some field could receive it, focused or not.
bool TextFields::takesTab() const
{
    return !tabOrder().empty();
}

// ---- viewer input

QString TextFields::linkAt(Object* field, const timeline::Instance& instance, QPointF stagePoint)
{
    // The stage point is mapped into the field with the inverse transform. A negative character
    // index means no character is there, so there is no link.
    std::optional<QTransform> toStage = display_.toStage(field);
    if (!metrics_ || !toStage)
        return {};
    const timeline::FieldState s = timeline::fieldStateOf(instance);
    const int at = metrics_->characterAt(s, toStage->inverted().map(stagePoint));
    return at < 0 ? QString() : s.content->formatAt(at, {}).url;
}

bool TextFields::takesPressAt(QPointF stagePoint)
{
    // Clicks count for fields the viewer could focus and also for read-only fields with a link
    // under the point.
    Object* hit = display_.fieldAt(stagePoint);
    std::optional<DisplayBinding::Clip> clip = hit ? display_.resolve(hit) : std::nullopt;
    if (!clip || !clip->instance)
        return false;
    return focusable(*clip->instance, false) || !linkAt(hit, *clip->instance, stagePoint).isEmpty();
}

bool TextFields::followLink(Object* field, const timeline::Instance& instance, QPointF stagePoint)
{
    std::optional<DisplayBinding::Clip> clip = display_.resolve(field);
    if (!clip)
        return false;
    const QString url = linkAt(field, instance, stagePoint);
    if (url.isEmpty())
        return false;
    // The prefix is matched without regard to case. Any other address goes to the host's getUrl.
    static const QString scriptCall = QStringLiteral("asfunction:");
    if (!url.startsWith(scriptCall, Qt::CaseInsensitive)) {
        vm_.host().getUrl(url.toStdString(), "", 0);
        return true;
    }
    // "asfunction:go, 5" calls "go" (trimmed) with the one string " 5" (untrimmed). Without a
    // comma, the function gets no arguments.
    const QString call = url.mid(scriptCall.size());
    const qsizetype comma = call.indexOf(u',');
    const std::string name = (comma < 0 ? call : call.left(comma)).trimmed().toStdString();
    // The function is looked up on the field's parent timeline, or on the root when there is no
    // parent.
    Value timeline = Value::object(clip->parent ? clip->parent : vm_.root());
    Value function = vm_.get(timeline, name);
    std::vector<Value> args;
    if (comma >= 0)
        args.push_back(vm_.str(call.mid(comma + 1).toStdString()));
    vm_.call(function, timeline, args);
    // Once a link was found the click is taken, whatever the call did.
    return true;
}

bool TextFields::pointerDown(QPointF stagePoint)
{
    Object* hit = display_.fieldAt(stagePoint);
    std::optional<DisplayBinding::Clip> clip = hit ? display_.resolve(hit) : std::nullopt;
    // A link under the point wins over focusing or placing the caret.
    if (clip && clip->instance && followLink(hit, *clip->instance, stagePoint))
        return true;
    if (!clip || !clip->instance || !focusable(*clip->instance, false)) {
        // A clip acting as a button takes the focus itself as it is pressed.
        if (!display_.buttonAt(stagePoint))
            setFocus(nullptr);
        return false;
    }
    setFocus(hit);
    timeline::Instance* field = focusedInstance();
    std::optional<QTransform> toStage = display_.toStage(hit);
    // Still taken when the caret can't be placed, since the focus did move.
    if (!field || !metrics_ || !toStage)
        return true;
    timeline::FieldState& s = state(*field);
    const int at = metrics_->indexAt(s, toStage->inverted().map(stagePoint));
    // Replaces the select-all from setFocus with a caret at the press, and starts a drag that
    // pointerMove extends.
    s.caret = timeline::FieldCaret{at, at};
    dragging_ = true;
    return true;
}

void TextFields::pointerMove(QPointF stagePoint)
{
    // Only a drag started by pointerDown moves the caret.
    timeline::Instance* field = dragging_ ? focusedInstance() : nullptr;
    std::optional<QTransform> toStage = field ? display_.toStage(focus_) : std::nullopt;
    if (!field || !metrics_ || !toStage)
        return;
    const ScrollMark before = markScroll(focus_);
    // Extends from the anchor set at the press. The scroll may follow the caret, and that is
    // announced.
    moveCaret(*field, metrics_->indexAt(state(*field), toStage->inverted().map(stagePoint)), true);
    announceScroll(before);
}

bool TextFields::doubleClick(QPointF stagePoint)
{
    timeline::Instance* field = focusedInstance();
    std::optional<QTransform> toStage = field ? display_.toStage(focus_) : std::nullopt;
    // Only a double click on the focused field is taken.
    if (!field || !metrics_ || !toStage || display_.fieldAt(stagePoint) != focus_)
        return false;
    timeline::FieldState& s = state(*field);
    const QPointF fieldPoint = toStage->inverted().map(stagePoint);
    int at = metrics_->characterAt(s, fieldPoint);
    // Off any character, for example past a line's end, the character before the nearest caret
    // index is used.
    if (at < 0)
        at = std::max(0, metrics_->indexAt(s, fieldPoint) - 1);
    const QString& text = s.content->text();
    if (at >= text.size())
        return false;
    // A word is a run of letters, digits and underscores; anything else is
    // selected a character at a time.
    auto inWord = [&](int i) { return text[i].isLetterOrNumber() || text[i] == u'_' || text[i].isSurrogate(); };
    int begin = at;
    int end = nextIndex(text, at);
    // In "foo_bar baz", a click on index 2 selects 0 to 7 ("foo_bar"). A click on the space
    // selects that space alone.
    if (inWord(at)) {
        while (begin > 0 && inWord(begin - 1))
            --begin;
        while (end < text.size() && inWord(end))
            ++end;
    }
    s.caret = timeline::FieldCaret{begin, end};
    // Ends any drag so that a later move doesn't reshape the word selection.
    dragging_ = false;
    return true;
}

bool TextFields::wheel(QPointF stagePoint, int notches)
{
    Object* hit = display_.fieldAt(stagePoint);
    std::optional<DisplayBinding::Clip> clip = hit ? display_.resolve(hit) : std::nullopt;
    if (!clip || !clip->instance || !timeline::fieldLook(*clip->instance)->mouseWheelEnabled)
        return false;
    timeline::Instance& field = *clip->instance;
    const int last = maxScroll(field);
    // A field whose whole text fits leaves the wheel to others.
    if (last <= 1)
        return false;
    const ScrollMark before = markScroll(hit);
    timeline::FieldState& s = state(field);
    s.scroll = std::clamp(s.scroll - notches * LinesPerWheelNotch, 1, last);
    announceScroll(before);
    return true;
}

TextFields::ScrollMark TextFields::markScroll(Object* field) const
{
    std::optional<DisplayBinding::Clip> clip = field ? display_.resolve(field) : std::nullopt;
    if (!clip || !clip->instance || !clip->instance->runtime.field)
        return {field, 1, 0};
    return {field, clip->instance->runtime.field->scroll, clip->instance->runtime.field->hscroll};
}

void TextFields::announceScroll(const ScrollMark& before)
{
    if (!before.field)
        return;
    const ScrollMark after = markScroll(before.field);
    // Handlers are called only when the scroll really moved.
    if (after.scroll == before.scroll && after.hscroll == before.hscroll)
        return;
    Value self = Value::object(before.field);
    // The field's own onScroller gets the field itself, and then its listeners hear onScroller
    // through broadcastMessage.
    vm_.call(vm_.get(self, "onScroller"), self, std::span(&self, 1));
    Value args[] = {vm_.str("onScroller"), self};
    vm_.call(vm_.get(self, "broadcastMessage"), self, args);
}

void TextFields::pointerUp()
{
    dragging_ = false;
}

void TextFields::moveCaret(timeline::Instance& field, int position, bool extend)
{
    timeline::FieldState& s = state(field);
    // The position is clamped into the text. Without 'extend', or without a caret, anchor and
    // position meet.
    position = std::clamp(position, 0, s.content->size());
    const int anchor = extend && s.caret ? s.caret->anchor : position;
    s.caret = timeline::FieldCaret{anchor, position};
    keepCaretShown(field);
}

void TextFields::keepCaretShown(timeline::Instance& field)
{
    timeline::FieldState& s = state(field);
    if (!s.caret || !metrics_)
        return;
    const timeline::FieldMeasure m = measure(field);
    // Finds the caret's line (from 1). It stays 1 when no line ends at or after the caret.
    int line = 1;
    for (std::size_t i = 0; i < m.lines.size(); ++i) {
        if (s.caret->position <= m.lines[i].end) {
            line = int(i) + 1;
            break;
        }
    }
    // Scrolls up straight to a caret above the view. Below the view, it steps down a line at a
    // time, with bottomScroll and maxScroll re-measured each step, until the caret's line shows or
    // the scroll is at its maximum.
    if (line < s.scroll)
        s.scroll = line;
    while (line > bottomScroll(field) && s.scroll < maxScroll(field))
        ++s.scroll;
}

bool TextFields::key(int keyCode, int modifiers)
{
    // Wraps every key so that caret moves and edits that scroll the field fire onScroller.
    const ScrollMark before = markScroll(focus_);
    const bool taken = editByKey(keyCode, modifiers);
    announceScroll(before);
    return taken;
}

bool TextFields::editByKey(int keyCode, int modifiers)
{
    const bool shift = modifiers & timeline::ShiftModifier;
    const bool control = modifiers & timeline::ControlModifier;
    // Tab works even without a focused field and moves through tabOrder, wrapping around. With 3
    // fields and focus on the last, Tab gives (2+1)%3 = 0. Shift+Tab on the first gives (0+2)%3 =
    // 2. From outside the order, Tab starts at the first field and Shift+Tab at the last.
    if (keyCode == KeyTab) {
        const std::vector<Object*> order = tabOrder();
        if (order.empty())
            return false;
        auto at = std::find(order.begin(), order.end(), focus_);
        std::ptrdiff_t next = 0;
        if (at != order.end()) {
            const std::ptrdiff_t n = std::ptrdiff_t(order.size());
            next = ((at - order.begin()) + (shift ? n - 1 : 1)) % n;
        } else if (shift) {
            next = std::ptrdiff_t(order.size()) - 1;
        }
        setFocus(order[std::size_t(next)]);
        return true;
    }
    timeline::Instance* field = focusedInstance();
    if (!field)
        return false;
    timeline::FieldState& s = state(*field);
    // A focused field normally has a caret already. A default one is made so that the keys below
    // can read it.
    if (!s.caret)
        s.caret = timeline::FieldCaret{};
    const model::EditText& look = *s.look;
    const QString& text = s.content->text();
    const timeline::FieldCaret caret = *s.caret;
    const bool editable = look.editable();
    const bool hasSelection = caret.begin() != caret.end();
    // Deleting keys are taken even on a field that can't be edited. There only the caret moves,
    // and nothing is erased.
    auto erase = [&](int begin, int end) {
        if (!editable || begin == end)
            return;
        replaceRange(*field, begin, end, {});
        userEdited(*field);
    };
    // Control combinations other than those below are left to others.
    if (control) {
        switch (keyCode) {
        case KeyA: s.caret = timeline::FieldCaret{0, int(text.size())}; return true;
        case KeyC:
        case KeyX:
            if (!hasSelection || look.password)
                return true; // a password never leaves its field
            // Copies the selection with each paragraph end turned into '\n'.
            vm_.host().setClipboardText(text.mid(caret.begin(), caret.end() - caret.begin())
                                            .replace(ParagraphEnd, QChar(u'\n'))
                                            .toStdString());
            if (keyCode == KeyX)
                erase(caret.begin(), caret.end());
            return true;
        case KeyV:
            // Paste goes through insertTyped, so the restrict filter, line rules and maxLength
            // apply to it too.
            if (editable)
                insertTyped(*field, QString::fromStdString(vm_.host().clipboardText()));
            return true;
        case KeyHome: moveCaret(*field, 0, shift); return true;
        case KeyEnd: moveCaret(*field, int(text.size()), shift); return true;
        default: return false;
        }
    }
    switch (keyCode) {
    case KeyLeft:
        // With a selection and no Shift, Left and Right collapse to that edge of the selection
        // instead of stepping.
        moveCaret(*field, hasSelection && !shift ? caret.begin() : previousIndex(text, caret.position), shift);
        return true;
    case KeyRight:
        moveCaret(*field, hasSelection && !shift ? caret.end() : nextIndex(text, caret.position), shift);
        return true;
    case KeyHome:
    case KeyEnd:
    case KeyUp:
    case KeyDown: {
        const timeline::FieldMeasure m = measure(*field);
        const timeline::FieldLineBox* line = lineAt(m, caret.position);
        // With no lines measured, for example without metrics, these keys go to the very start or
        // end.
        if (!line) {
            moveCaret(*field, keyCode == KeyHome || keyCode == KeyUp ? 0 : int(text.size()), shift);
            return true;
        }
        if (keyCode == KeyHome || keyCode == KeyEnd) {
            moveCaret(*field, keyCode == KeyHome ? line->begin : line->end, shift);
            return true;
        }
        // Up and down keep the column in characters, as near as the line allows.
        const std::ptrdiff_t row = line - m.lines.data();
        const std::ptrdiff_t to = row + (keyCode == KeyUp ? -1 : 1);
        // Up from the first line goes to the start, and Down from the last line goes to the end.
        if (to < 0 || to >= std::ptrdiff_t(m.lines.size())) {
            moveCaret(*field, keyCode == KeyUp ? 0 : int(text.size()), shift);
            return true;
        }
        const timeline::FieldLineBox& target = m.lines[std::size_t(to)];
        // The column is counted in characters from the line's start. A caret 3 in on a line
        // starting at 10, moving to a line from 25 to 27, lands at min(28, 27) = 27.
        moveCaret(*field, std::min(target.begin + (caret.position - line->begin), target.end), shift);
        return true;
    }
    case KeyBackspace:
        // Without a selection, caret.end() is the caret itself, so this removes one character (a
        // surrogate pair as a whole) before it.
        erase(hasSelection ? caret.begin() : previousIndex(text, caret.position), caret.end());
        return true;
    case KeyDelete:
        erase(caret.begin(), hasSelection ? caret.end() : nextIndex(text, caret.position));
        return true;
    case KeyEnter:
        // Enter is taken in every field, but only an editable multiline field gains a paragraph
        // end.
        if (editable && look.multiline)
            insertTyped(*field, QString(ParagraphEnd));
        return true;
    default:
        return false;
    }
}

// Only stores the uncommitted text and its caret, clamped into that text. The content is unchanged
// until type() commits.
void TextFields::compose(const std::string& utf8, int caret)
{
    timeline::Instance* field = focusedInstance();
    if (!field || !timeline::fieldLook(*field)->editable())
        return;
    timeline::FieldState& s = state(*field);
    s.preedit = QString::fromStdString(utf8);
    s.preeditCaret = std::clamp(caret, 0, int(s.preedit.size()));
}

bool TextFields::type(const std::string& utf8)
{
    timeline::Instance* field = focusedInstance();
    if (!field || !timeline::fieldLook(*field)->editable())
        return false;
    // A commit ends what the input method was composing.
    state(*field).preedit.clear();
    QString typed;
    for (char32_t c : QString::fromStdString(utf8).toUcs4()) {
        // Control characters and DEL are dropped, so line breaks arrive through the Enter key
        // rather than here.
        if (c >= 0x20 && c != 0x7F)
            typed += QString::fromUcs4(&c, 1);
    }
    const ScrollMark before = markScroll(focus_);
    insertTyped(*field, typed);
    announceScroll(before);
    // Taken even when every character was filtered out.
    return true;
}

void TextFields::insertTyped(timeline::Instance& field, const QString& typed)
{
    timeline::FieldState& s = state(field);
    const model::EditText& look = *s.look;
    // Without a caret, text is appended at the end.
    if (!s.caret)
        s.caret = timeline::FieldCaret{s.content->size(), s.content->size()};
    const timeline::FieldCaret caret = *s.caret;
    QString accepted;
    for (char32_t c : typed.toUcs4()) {
        // In a single-line field, line breaks are dropped, not turned into spaces.
        if (c == '\n' || c == '\r') {
            if (look.multiline)
                accepted += ParagraphEnd;
            continue;
        }
        if (look.restrict && !restrictAllows(*look.restrict, c))
            continue;
        accepted += QString::fromUcs4(&c, 1);
    }
    if (look.maxLength > 0) {
        // Room counts the selection as freed. With maxLength 10, 8 characters and 2 selected, 4
        // may be added.
        const int room = look.maxLength - (s.content->size() - (caret.end() - caret.begin()));
        accepted.truncate(std::max(0, room));
        // A cut that splits a surrogate pair would leave a lone high surrogate, so it is removed.
        if (!accepted.isEmpty() && accepted.back().isHighSurrogate())
            accepted.chop(1);
    }
    if (accepted.isEmpty())
        return; // nothing got through: the selection stays
    replaceRange(field, caret.begin(), caret.end(), accepted);
    userEdited(field);
}

void TextFields::userEdited(timeline::Instance& field)
{
    // The caret is scrolled into view before the variable is stored and handlers run, so they see
    // the final scroll. The object told is focus_, and each caller edits the focused field.
    keepCaretShown(field);
    Object* object = focus_;
    display_.storeFieldVariable(object);
    Value self = Value::object(object);
    vm_.call(vm_.get(self, "onChanged"), self, std::span(&self, 1));
    Value args[] = {vm_.str("onChanged"), self};
    vm_.call(vm_.get(self, "broadcastMessage"), self, args);
}

} // namespace engine::script
