/*
 * Builds the right-click menu the viewer shows and carries the choice back to script. open takes
 * the first object under the point whose menu property is a ContextMenu, then runs its onSelect.
 * It then reads the built-in flags and up to kMaxCustomItems visible custom items, and pins each
 * offered item with its target under an id. choose queues an offered entry with pins of its own,
 * and deliver later calls each queued onSelect and releases it.
 */
#include "ContextMenus.h"

#include "DisplayBinding.h"
#include "Vm.h"

namespace engine::script {

ContextMenus::~ContextMenus()
{
    release(offered_);
    release(chosen_);
}

void ContextMenus::release(std::vector<Entry>& entries)
{
    for (const Entry& entry : entries) {
        vm_.unpin(entry.target);
        vm_.unpin(entry.item);
    }
    entries.clear();
}

Object* ContextMenus::menuOf(Object* holder)
{
    // A clip may well have a child named "menu": only a ContextMenu counts.
    const Value menu = vm_.get(Value::object(holder), "menu");
    Object* constructor = vm_.get(Value::object(vm_.global()), "ContextMenu").asObject();
    return menu.asObject() && constructor && vm_.instanceOf(menu, constructor) ? menu.asObject() : nullptr;
}

timeline::ContextMenuContent ContextMenus::open(QPointF stagePoint)
{
    // A new menu makes earlier ids stale, so their pins are dropped and ids start again at 0.
    release(offered_);
    timeline::ContextMenuContent content;
    content.showMenu = display_.stageView().showMenu();
    Object* target = nullptr;
    Object* menu = nullptr;
    for (Object* holder : display_.objectsUnder(stagePoint)) {
        if ((menu = menuOf(holder))) {
            target = holder;
            break;
        }
    }
    if (!menu)
        return content;

    const Value menuValue = Value::object(menu);
    const Value selectArgs[] = {Value::object(target), menuValue};
    // onSelect runs before the items are read, so changes it makes show in this menu.
    vm_.call(vm_.get(menuValue, "onSelect"), menuValue, selectArgs);

    if (Object* builtIns = vm_.get(menuValue, "builtInItems").asObject()) {
        // A flag a script deleted counts as on, as the constructor set it.
        auto flag = [&](const char* name) {
            const Value v = vm_.get(Value::object(builtIns), name);
            return v.isUndefined() || vm_.toBoolean(v);
        };
        // The order follows the fields of the content's builtIns, and the 'save' flag is not read.
        content.builtIns = {flag("zoom"), flag("quality"), flag("play"), flag("loop"),
                            flag("rewind"), flag("forward_back"), flag("print")};
    }
    Object* items = vm_.get(menuValue, "customItems").asObject();
    if (!items || items->kind != ObjectKind::Array)
        return content;
    // Copied first: a getter may change the array while it is read.
    const std::vector<Value> elements = items->elements;
    for (const Value& element : elements) {
        Object* item = element.asObject();
        // Non-objects are skipped, and hidden items never take one of the capped slots, so ids
        // stay dense from 0.
        if (!item || content.items.size() >= kMaxCustomItems)
            continue;
        auto field = [&](const char* name, bool fallback) {
            const Value v = vm_.get(element, name);
            return v.isUndefined() ? fallback : vm_.toBoolean(v);
        };
        if (!field("visible", true))
            continue;
        content.items.push_back({int(offered_.size()), vm_.toString(vm_.get(element, "caption")),
                                 field("separatorBefore", false), field("enabled", true)});
        vm_.pin(target);
        vm_.pin(item);
        offered_.push_back({target, item});
    }
    return content;
}

void ContextMenus::choose(int id)
{
    if (id < 0 || std::size_t(id) >= offered_.size())
        return;
    const Entry entry = offered_[std::size_t(id)];
    // A second pin keeps the entry alive after a later open releases offered_. Choosing the same
    // id twice queues it twice.
    vm_.pin(entry.target);
    vm_.pin(entry.item);
    chosen_.push_back(entry);
}

void ContextMenus::deliver()
{
    std::vector<Entry> due;
    // Swapped out first, so items chosen while a handler runs wait for the next deliver.
    due.swap(chosen_);
    for (const Entry& entry : due) {
        const Value item = Value::object(entry.item);
        const Value args[] = {Value::object(entry.target), item};
        vm_.call(vm_.get(item, "onSelect"), item, args);
    }
    release(due);
}

} // namespace engine::script
