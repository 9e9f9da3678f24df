#pragma once

// The movie's right-click menus as the viewer meets them: the ContextMenu
// of the innermost object under the pointer that has one (else the root's)
// read into plain entries, and the handler of the entry chosen, run when
// the next tick starts.

#include "timeline/ContextMenuContent.h"

#include <QPointF>

#include <array>
#include <vector>

namespace engine::script {

class DisplayBinding;
class Object;
class Vm;

// The builtInItems flags, by the names scripts use.
inline constexpr std::array kBuiltInMenuItems{"save", "zoom", "quality", "play",
                                              "loop", "rewind", "forward_back", "print"};

class ContextMenus {
public:
    ContextMenus(Vm& vm, DisplayBinding& display) : vm_(vm), display_(display) {}
    ~ContextMenus();
    ContextMenus(const ContextMenus&) = delete;
    ContextMenus& operator=(const ContextMenus&) = delete;

    // The menu at a stage point; its ContextMenu's onSelect(target, menu)
    // runs first, so it may change its items.
    timeline::ContextMenuContent open(QPointF stagePoint);
    // An item of the last menu opened was chosen.
    void choose(int id);
    // Runs the chosen items' onSelect(target, item).
    void deliver();

    // A standalone player's menu shows at most this many of the movie's items.
    static constexpr std::size_t kMaxCustomItems = 15;

private:
    struct Entry {
        Object* target; // the object the menu belongs to
        Object* item;
    };
    // Entries stay pinned while the menu may still report them.
    void release(std::vector<Entry>& entries);
    Object* menuOf(Object* holder);

    Vm& vm_;
    DisplayBinding& display_;
    std::vector<Entry> offered_; // by id
    std::vector<Entry> chosen_;
};

} // namespace engine::script
