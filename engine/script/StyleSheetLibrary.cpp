// TextField.StyleSheet: a set of named styles, each a plain object of CSS
// properties by their script names. The sheet keeps copies, so changing
// a style object after setStyle changes nothing until it is set again.

#include "Builtins.h"
#include "StyleSheets.h"
#include "TextFormatValue.h"
#include "Vm.h"

namespace engine::script {

namespace {

// Where a sheet keeps its styles: a plain object, selector to style copy.
constexpr const char* StylesSlot = "__styles";

Object* stylesOf(Vm& vm, Object* sheet)
{
    if (!sheet)
        return nullptr;
    if (Property* slot = sheet->findOwn(StylesSlot, true); slot && slot->value.asObject())
        return slot->value.asObject();
    Object* styles = vm.newObject();
    sheet->defineOwn(StylesSlot, Value::object(styles), DontEnum);
    return styles;
}

// The enumerable data properties of 'o' as text.
model::StyleProperties propertiesOf(Vm& vm, Object* o)
{
    model::StyleProperties out;
    if (!o)
        return out;
    for (const Property& p : o->properties()) {
        if ((p.flags & DontEnum) || p.getter || p.value.isUndefined())
            continue;
        out.emplace_back(QString::fromStdString(p.name), QString::fromStdString(vm.toString(p.value)));
    }
    return out;
}

Object* copyOf(Vm& vm, Object* style)
{
    Object* copy = vm.newObject();
    for (const Property& p : style->properties()) {
        if (!(p.flags & DontEnum) && !p.getter)
            copy->defineOwn(p.name, p.value);
    }
    return copy;
}

std::string selectorOf(Vm& vm, Value name)
{
    return QString::fromStdString(vm.toString(name)).toLower().toStdString();
}

Value constructSheet(CallContext& c)
{
    if (Object* o = c.thisObject(); c.constructing && o)
        o->defineOwn(StylesSlot, Value::object(c.vm.newObject()), DontEnum);
    return {};
}

// setStyle(name, style): a copy of 'style'; null or undefined removes it.
Value setStyle(CallContext& c)
{
    Object* styles = stylesOf(c.vm, c.thisObject());
    if (!styles)
        return {};
    const std::string name = selectorOf(c.vm, c.arg(0));
    if (Object* style = c.arg(1).asObject())
        styles->defineOwn(name, Value::object(copyOf(c.vm, style)));
    else
        styles->removeOwn(name, true);
    return {};
}

Value getStyle(CallContext& c)
{
    Object* styles = stylesOf(c.vm, c.thisObject());
    Property* style = styles ? styles->findOwn(selectorOf(c.vm, c.arg(0)), true) : nullptr;
    if (!style || !style->value.asObject())
        return Value::null();
    return Value::object(copyOf(c.vm, style->value.asObject()));
}

Value getStyleNames(CallContext& c)
{
    std::vector<Value> names;
    if (Object* styles = stylesOf(c.vm, c.thisObject())) {
        for (const Property& p : styles->properties())
            names.push_back(c.vm.str(p.name));
    }
    return Value::object(c.vm.newArray(std::move(names)));
}

Value clear(CallContext& c)
{
    if (Object* o = c.thisObject())
        o->defineOwn(StylesSlot, Value::object(c.vm.newObject()), DontEnum);
    return {};
}

// parseCSS(text): adds the styles of the CSS text; false, adding none, when
// it does not read.
Value parseCss(CallContext& c)
{
    Object* styles = stylesOf(c.vm, c.thisObject());
    const auto parsed = model::parseCss(QString::fromStdString(c.vm.toString(c.arg(0))));
    if (!styles || !parsed)
        return Value::boolean(false);
    for (const auto& [selector, properties] : *parsed) {
        Object* style = c.vm.newObject();
        for (const auto& [name, value] : properties)
            style->defineOwn(name.toStdString(), c.vm.str(value.toStdString()));
        styles->defineOwn(selector.toLower().toStdString(), Value::object(style));
    }
    return Value::boolean(true);
}

// transform(style): the TextFormat a style object stands for.
Value transform(CallContext& c)
{
    Object* style = c.arg(0).asObject();
    if (!style)
        return Value::null();
    return makeTextFormat(c.vm, model::fieldStyleFrom(propertiesOf(c.vm, style)).format);
}

} // namespace

std::optional<model::FieldStyleSheet> stylesOfField(Vm& vm, Object* field)
{
    Property* held = field ? field->findOwn(FieldStyleSheetSlot, true) : nullptr;
    Object* o = held ? held->value.asObject() : nullptr;
    Property* slot = o ? o->findOwn(StylesSlot, true) : nullptr;
    if (!slot || !slot->value.asObject())
        return std::nullopt;
    model::FieldStyleSheet out;
    for (const Property& p : slot->value.asObject()->properties()) {
        if (Object* style = p.value.asObject())
            out.styles[QString::fromStdString(p.name)] = model::fieldStyleFrom(propertiesOf(vm, style));
    }
    return out;
}

void installStyleSheetLibrary(Vm& vm, Object* textFieldConstructor)
{
    Object* prototype = vm.newObject();
    vm.method(prototype, "setStyle", setStyle);
    vm.method(prototype, "getStyle", getStyle);
    vm.method(prototype, "getStyleNames", getStyleNames);
    vm.method(prototype, "clear", clear);
    vm.method(prototype, "parseCSS", parseCss);
    vm.method(prototype, "transform", transform);
    Object* constructor = vm.newFunction(constructSheet, prototype);
    textFieldConstructor->defineOwn("StyleSheet", Value::object(constructor), DontEnum);
}

} // namespace engine::script
