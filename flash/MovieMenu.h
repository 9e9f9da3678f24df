#pragma once

#include "MovieEngine.h"

#include <QMenu>
#include <QPointF>
#include <QRectF>

#include <functional>

namespace florvane::flash {

// The movie's right-click menu, as a standalone player has it: the movie's
// own items, then zoom, quality and playback entries acting on the engine.
// Entries that cannot act are disabled. The movie may hide the player's
// entries; a disabled entry with the player's name is then always there.
class MovieMenu : public QMenu {
    Q_OBJECT

public:
    explicit MovieMenu(QWidget* parent);

    // Fills the menu afresh for a right click at 'position' of 'area' (the
    // control's coordinates); 'changed' runs after each entry that may
    // change the picture. 'engine' must outlive the menu's next rebuild.
    void rebuild(MovieEngine& engine, QPointF position, const QRectF& area, std::function<void()> changed);

    // The player's name, on the entry shown when the movie hides the rest.
    static QString playerName();

private:
    void addZoom(MovieEngine& engine, QPointF position, const QRectF& area);
    void addQuality(MovieEngine& engine);

    std::function<void()> changed_;
};

} // namespace florvane::flash
