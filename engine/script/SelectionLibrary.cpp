// Selection: which text field has the focus, and its selection.

#include "Builtins.h"
#include "DisplayBinding.h"
#include "TextFields.h"
#include "TextFormatValue.h"
#include "Vm.h"
#include "timeline/Instance.h"

namespace engine::script {

namespace {

timeline::Instance* focusedField(CallContext& c)
{
    DisplayBinding* display = c.vm.display();
    Object* focus = display ? display->fields().focus() : nullptr;
    std::optional<DisplayBinding::Clip> clip = focus ? display->resolve(focus) : std::nullopt;
    // Yields the focused object's display instance, or null when there is no display, no focus, or
    // nothing it resolves to.
    return clip && clip->instance ? clip->instance : nullptr;
}

// The dotted path of a clip or field: "_level0.form.name_txt".
std::string pathOf(DisplayBinding& display, Object* o)
{
    std::string path;
    // Walks up through parents, prepending each instance name, until something fails to resolve;
    // the walk is capped at 1024 hops.
    for (int hops = 0; hops < 1024; ++hops) {
        std::optional<DisplayBinding::Clip> clip = display.resolve(o);
        if (!clip || !clip->instance)
            break;
        path = "." + clip->instance->placement.name + path;
        o = clip->parent;
    }
    return "_level0" + path;
}

Value getFocus(CallContext& c)
{
    DisplayBinding* display = c.vm.display();
    Object* focus = display ? display->fields().focus() : nullptr;
    return focus ? c.vm.str(pathOf(*display, focus)) : Value::null();
}

// A target path in dots or slashes from the root.
Object* objectAtPath(CallContext& c, const std::string& path)
{
    Value at = Value::object(c.vm.root());
    std::size_t start = 0;
    // Splits the path at each dot or slash and looks each segment up from the current object.
    // Empty, "_level0" and "_root" segments are skipped, so "_root.form/name_txt" and
    // "form.name_txt" reach the same object. The loop stops once a lookup gives a non-object.
    while (start <= path.size() && at.asObject()) {
        std::size_t end = path.find_first_of("./", start);
        if (end == std::string::npos)
            end = path.size();
        const std::string segment = path.substr(start, end - start);
        if (!segment.empty() && segment != "_level0" && segment != "_root")
            at = c.vm.get(at, segment);
        start = end + 1;
    }
    return at.asObject();
}

Value setFocus(CallContext& c)
{
    DisplayBinding* display = c.vm.display();
    if (!display)
        return Value::boolean(false);
    const Value target = c.arg(0);
    // Null or undefined clears the focus.
    if (target.isNullish())
        return Value::boolean(display->fields().setFocus(nullptr));
    // A string is taken as a target path; any other value must be the object itself.
    Object* o = target.isString() ? objectAtPath(c, c.vm.toString(target)) : target.asObject();
    return Value::boolean(o && display->fields().setFocus(o));
}

Value getBeginIndex(CallContext& c)
{
    timeline::Instance* field = focusedField(c);
    // With no focused field, or a field without a caret, these getters report -1.
    return Value::number(field ? TextFields::state(*field).caret.value_or(timeline::FieldCaret{-1, -1}).begin() : -1);
}

Value getEndIndex(CallContext& c)
{
    timeline::Instance* field = focusedField(c);
    return Value::number(field ? TextFields::state(*field).caret.value_or(timeline::FieldCaret{-1, -1}).end() : -1);
}

Value getCaretIndex(CallContext& c)
{
    timeline::Instance* field = focusedField(c);
    return Value::number(field ? TextFields::state(*field).caret.value_or(timeline::FieldCaret{-1, -1}).position
                               : -1);
}

Value setSelection(CallContext& c)
{
    timeline::Instance* field = focusedField(c);
    if (!field)
        return {};
    timeline::FieldState& s = TextFields::state(*field);
    const int size = s.content->size();
    // Both ends are clamped into the text: begin to 0..size and end to begin..size.
    // setSelection(8, 3) on 10 characters selects 8..8.
    const int begin = std::clamp(int(c.vm.toInteger(c.arg(0))), 0, size);
    const int end = std::clamp(int(c.vm.toInteger(c.arg(1))), begin, size);
    s.caret = timeline::FieldCaret{begin, end};
    return {};
}

} // namespace

void installSelectionLibrary(Vm& vm)
{
    Object* selection = vm.newObject();
    vm.global()->defineOwn("Selection", Value::object(selection), DontEnum);
    vm.method(selection, "getFocus", getFocus);
    vm.method(selection, "setFocus", setFocus);
    vm.method(selection, "getBeginIndex", getBeginIndex);
    vm.method(selection, "getEndIndex", getEndIndex);
    vm.method(selection, "getCaretIndex", getCaretIndex);
    vm.method(selection, "setSelection", setSelection);
    // Makes Selection a broadcaster with its own _listeners, so AsBroadcaster must already be
    // installed.
    Value broadcaster = vm.get(Value::object(vm.global()), "AsBroadcaster");
    Value self = Value::object(selection);
    vm.call(vm.get(broadcaster, "initialize"), broadcaster, std::span(&self, 1));
}

} // namespace engine::script
