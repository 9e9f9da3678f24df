#pragma once

// What a movie puts in its right-click menu at a point, as plain data: the
// window builds the menu from it and reports back the custom item chosen.

#include <string>
#include <vector>

namespace engine::timeline {

struct ContextMenuContent {
    // The player's own entries the movie leaves on (a ContextMenu's
    // builtInItems); all on when the movie says nothing.
    struct BuiltIns {
        bool zoom = true;
        bool quality = true;
        bool play = true;
        bool loop = true;
        bool rewind = true;
        bool forwardBack = true;
        bool print = true;
        bool operator==(const BuiltIns&) const = default;
    };
    // One of the movie's own entries; 'id' names it when it is chosen.
    struct Item {
        int id = 0;
        std::string caption; // UTF-8
        bool separatorBefore = false;
        bool enabled = true;
    };

    BuiltIns builtIns;
    std::vector<Item> items;
    // Off (Stage.showMenu, fscommand showmenu) leaves only the fixed entries
    // and the movie's own: none of the built-ins.
    bool showMenu = true;
};

} // namespace engine::timeline
