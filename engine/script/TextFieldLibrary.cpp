// TextField: the text of a field placed from DefineEditText, as scripts
// read and set it. Fields also take the display properties of clips.

#include "Builtins.h"
#include "DisplayBinding.h"
#include "Vm.h"
#include "model/EditText.h"
#include "timeline/Instance.h"

namespace engine::script {

namespace {

timeline::Instance* fieldOf(CallContext& c)
{
    DisplayBinding* display = c.vm.display();
    Object* o = c.thisObject();
    if (!display || !o || o->kind != ObjectKind::Clip)
        return nullptr;
    std::optional<DisplayBinding::Clip> clip = display->resolve(o);
    if (!clip || !clip->instance || !clip->instance->character
        || clip->instance->character->kind != model::CharacterKind::EditText)
        return nullptr;
    return clip->instance;
}

Value getText(CallContext& c)
{
    timeline::Instance* field = fieldOf(c);
    if (!field)
        return {};
    return c.vm.str(fieldText(*field));
}

Value setText(CallContext& c)
{
    if (timeline::Instance* field = fieldOf(c))
        field->runtime.text = c.vm.toString(c.arg(0));
    return {};
}

Value getVariable(CallContext& c)
{
    timeline::Instance* field = fieldOf(c);
    if (!field)
        return {};
    const auto& definition = static_cast<const model::EditText&>(*field->character);
    return definition.variableName.isEmpty() ? Value::null() : c.vm.str(definition.variableName.toStdString());
}

Value getLength(CallContext& c)
{
    timeline::Instance* field = fieldOf(c);
    return field ? Value::number(double(QString::fromStdString(fieldText(*field)).size())) : Value();
}

Value constructField(CallContext&)
{
    return {};
}

} // namespace

std::string fieldText(const timeline::Instance& field)
{
    if (field.runtime.text)
        return *field.runtime.text;
    if (!field.character || field.character->kind != model::CharacterKind::EditText)
        return {};
    return static_cast<const model::EditText&>(*field.character).initialText.toStdString();
}

void installTextFieldLibrary(Vm& vm)
{
    // Fields share the clip members for position and display; what they
    // add sits on their own prototype.
    Object* p = vm.newObject();
    p->proto = vm.clipPrototype();
    defineClass(vm, "TextField", p, constructField);
    auto accessor = [&](const char* name, NativeFunction get, NativeFunction set) {
        Property& prop = p->defineOwn(name, Value(), DontEnum);
        prop.getter = vm.newFunction(get);
        if (set)
            prop.setter = vm.newFunction(set);
    };
    accessor("text", getText, setText);
    accessor("htmlText", getText, setText);
    accessor("variable", getVariable, nullptr);
    accessor("length", getLength, nullptr);
}

} // namespace engine::script
