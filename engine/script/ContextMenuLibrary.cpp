// ContextMenu and ContextMenuItem: plain objects a movie builds its
// right-click menu from and assigns to the menu property of a clip, button
// or text field. ContextMenus reads them when the viewer opens the menu.

#include "Builtins.h"
#include "ContextMenus.h"
#include "Vm.h"

namespace engine::script {

namespace {

// Only undefined counts as missing, so an explicit null or false is stored as given.
Value argOr(CallContext& c, std::size_t i, bool fallback)
{
    return c.arg(i).isUndefined() ? Value::boolean(fallback) : c.arg(i);
}

// Writes the same flag to every name in kBuiltInMenuItems, 'save' included.
void setBuiltIns(Vm& vm, Object* flags, bool on)
{
    for (const char* name : kBuiltInMenuItems)
        vm.setProperty(flags, name, Value::boolean(on));
}

Value constructMenu(CallContext& c)
{
    Object* menu = c.thisObject();
    // Called without new, the constructor does nothing.
    if (!menu || !c.constructing)
        return {};
    c.vm.setProperty(menu, "onSelect", c.arg(0));
    // Each menu gets its own new items array and flags object, so copies never share them.
    c.vm.setProperty(menu, "customItems", Value::object(c.vm.newArray()));
    Object* builtIns = c.vm.newObject();
    setBuiltIns(c.vm, builtIns, true);
    c.vm.setProperty(menu, "builtInItems", Value::object(builtIns));
    return {};
}

Value hideBuiltInItems(CallContext& c)
{
    Object* menu = c.thisObject();
    if (Object* builtIns = menu ? c.vm.get(c.thisValue, "builtInItems").asObject() : nullptr)
        setBuiltIns(c.vm, builtIns, false);
    return {};
}

Value copyMenu(CallContext& c)
{
    if (!c.thisObject())
        return {};
    const Value onSelect = c.vm.get(c.thisValue, "onSelect");
    // The copy is made through whatever the global ContextMenu is bound to now; the flags are then
    // copied across by name.
    const Value copy = c.vm.construct(c.vm.get(Value::object(c.vm.global()), "ContextMenu"), std::span(&onSelect, 1));
    Object* builtIns = c.vm.get(c.thisValue, "builtInItems").asObject();
    Object* copiedBuiltIns = c.vm.get(copy, "builtInItems").asObject();
    if (builtIns && copiedBuiltIns)
        for (const char* name : kBuiltInMenuItems)
            c.vm.setProperty(copiedBuiltIns, name, c.vm.get(Value::object(builtIns), name));
    Object* items = c.vm.get(c.thisValue, "customItems").asObject();
    Object* copiedItems = c.vm.get(copy, "customItems").asObject();
    // Each custom item is copied by calling its own copy method, and the result is appended
    // whatever it turns out to be.
    if (items && copiedItems && items->kind == ObjectKind::Array)
        for (const Value& item : items->elements)
            copiedItems->elements.push_back(c.vm.call(c.vm.get(item, "copy"), item, {}));
    return copy;
}

Value constructItem(CallContext& c)
{
    Object* item = c.thisObject();
    if (!item || !c.constructing)
        return {};
    c.vm.setProperty(item, "caption", c.arg(0));
    c.vm.setProperty(item, "onSelect", c.arg(1));
    c.vm.setProperty(item, "separatorBefore", argOr(c, 2, false));
    c.vm.setProperty(item, "enabled", argOr(c, 3, true));
    c.vm.setProperty(item, "visible", argOr(c, 4, true));
    return {};
}

Value copyItem(CallContext& c)
{
    if (!c.thisObject())
        return {};
    // The five fields are passed in constructor order, so a field that is undefined gets the
    // constructor's default.
    Value args[5];
    const char* const fields[] = {"caption", "onSelect", "separatorBefore", "enabled", "visible"};
    for (std::size_t i = 0; i < std::size(fields); ++i)
        args[i] = c.vm.get(c.thisValue, fields[i]);
    return c.vm.construct(c.vm.get(Value::object(c.vm.global()), "ContextMenuItem"), args);
}

} // namespace

void installContextMenuLibrary(Vm& vm)
{
    Object* menu = vm.newObject();
    defineClass(vm, "ContextMenu", menu, constructMenu);
    vm.method(menu, "hideBuiltInItems", hideBuiltInItems);
    vm.method(menu, "copy", copyMenu);
    Object* item = vm.newObject();
    defineClass(vm, "ContextMenuItem", item, constructItem);
    vm.method(item, "copy", copyItem);
}

} // namespace engine::script
