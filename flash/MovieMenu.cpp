/*
 * The menu is rebuilt from scratch on every right click. rebuild clears the last build's entries,
 * submenus and action groups, then asks the engine which of its own items and which built-in
 * groups the movie wants at that point. It adds them in a fixed order: the movie's items, then
 * zoom, quality, play and loop, and finally the stepping entries, with a separator between groups
 * only when something comes before. Handlers act on the engine, which they hold by reference, so
 * the engine must outlive any action that can still fire. Most handlers then run changed_ so the
 * caller can repaint.
 */
#include "MovieMenu.h"

#include <QActionGroup>

namespace florvane::flash {

namespace {

using engine::timeline::Quality;

// Each step of Zoom In and Zoom Out doubles or halves the view.
constexpr double kZoomStep = 2.0;

} // namespace

MovieMenu::MovieMenu(QWidget* parent) : QMenu(parent)
{
    setObjectName(QStringLiteral("movieMenu"));
}

QString MovieMenu::playerName()
{
    return QStringLiteral("Florvane");
}

void MovieMenu::rebuild(MovieEngine& engine, QPointF position, const QRectF& area, std::function<void()> changed)
{
    clear();
    // Submenus and action groups from the last build go with it.
    for (QObject* child : children()) {
        // deleteLater leaves the child list unchanged while it is being walked; the objects go
        // once control returns to the event loop.
        if (qobject_cast<QMenu*>(child) || qobject_cast<QActionGroup*>(child))
            child->deleteLater();
    }
    // Every handler built below reaches changed_ through 'this', so each one runs the callback
    // from the latest rebuild.
    changed_ = std::move(changed);
    const engine::timeline::ContextMenuContent content = engine.menuAt(position, area);

    for (const auto& item : content.items) {
        // A separator asked for by the first item is dropped, so the menu never opens with one.
        if (item.separatorBefore && !isEmpty())
            addSeparator();
        QAction* action = addAction(QString::fromStdString(item.caption));
        action->setEnabled(item.enabled);
        // The id is copied into the handler, so choosing the entry hands the movie's own id back
        // through menuItemChosen.
        connect(action, &QAction::triggered, this, [&engine, id = item.id] { engine.menuItemChosen(id); });
    }

    const auto& shown = content.builtIns;
    // showMenu alone is not enough: if it is true but every group flag is false, the menu still
    // falls back to the name entry.
    const bool builtIns = content.showMenu
        && (shown.zoom || shown.quality || shown.play || shown.loop || shown.rewind || shown.forwardBack);
    if (!builtIns) {
        if (!isEmpty())
            addSeparator();
        // The disabled name entry means the menu has at least one entry even when the movie hides
        // everything.
        addAction(playerName())->setEnabled(false);
        return;
    }
    if (!isEmpty())
        addSeparator();
    if (shown.zoom)
        addZoom(engine, position, area);
    if (shown.quality)
        addQuality(engine);

    // A movie of one frame has nothing to play, loop or step through.
    const int frames = engine.totalFrames();
    const int frame = engine.currentFrame();
    // For example, with frames = 1 the Play, Loop, Rewind, Forward and Back entries all come out
    // disabled.
    const bool moves = frames > 1;
    if ((shown.play || shown.loop) && !isEmpty())
        addSeparator();
    if (shown.play) {
        QAction* play = addAction(tr("Play"));
        play->setCheckable(true);
        play->setChecked(engine.isPlaying());
        play->setEnabled(moves);
        // triggered carries the new checked state: checking the entry plays the movie and
        // unchecking it stops it.
        connect(play, &QAction::triggered, this, [this, &engine](bool on) {
            on ? engine.play() : engine.stop();
            changed_();
        });
    }
    if (shown.loop) {
        QAction* loop = addAction(tr("Loop"));
        loop->setCheckable(true);
        loop->setChecked(engine.isLooping());
        loop->setEnabled(moves);
        connect(loop, &QAction::triggered, this, [&engine](bool on) { engine.setLooping(on); });
    }
    if ((shown.rewind || shown.forwardBack) && !isEmpty())
        addSeparator();
    // Stepping through the movie holds it on the frame reached.
    auto step = [this, &engine](const QString& text, bool enabled, auto target) {
        QAction* action = addAction(text);
        action->setEnabled(enabled);
        connect(action, &QAction::triggered, this, [this, &engine, target] {
            engine.stop();
            engine.gotoFrame(target(engine.currentFrame()));
            changed_();
        });
    };
    if (shown.rewind)
        step(tr("Rewind"), moves && frame > 0, [](int) { return 0; });
    if (shown.forwardBack) {
        // With frames = 10: on frame 9 Forward is disabled, and on frame 0 Back and Rewind are
        // disabled.
        step(tr("Forward"), moves && frame < frames - 1, [](int current) { return current + 1; });
        step(tr("Back"), moves && frame > 0, [](int current) { return current - 1; });
    }
}

void MovieMenu::addZoom(MovieEngine& engine, QPointF position, const QRectF& area)
{
    // The zoom state is read once at build time; zoom never goes below the whole view, so Zoom Out
    // and Show All start disabled until the view is zoomed.
    const bool zoomed = engine.zoomed();
    // position and area are copied into the handler, so the zoom centres on the point that was
    // right-clicked, even though the menu is no longer open when the entry is chosen.
    auto zoomBy = [this, &engine, position, area](double factor) {
        engine.zoomAbout(position, area, factor);
        changed_();
    };
    connect(addAction(tr("Zoom In")), &QAction::triggered, this, [zoomBy] { zoomBy(kZoomStep); });
    QAction* zoomOut = addAction(tr("Zoom Out"));
    zoomOut->setEnabled(zoomed);
    // 1.0 / kZoomStep = 0.5, which halves the zoom.
    connect(zoomOut, &QAction::triggered, this, [zoomBy] { zoomBy(1.0 / kZoomStep); });
    QAction* showAll = addAction(tr("Show All"));
    showAll->setEnabled(zoomed);
    connect(showAll, &QAction::triggered, this, [this, &engine] {
        engine.resetZoom();
        changed_();
    });
}

void MovieMenu::addQuality(MovieEngine& engine)
{
    QMenu* submenu = addMenu(tr("Quality"));
    // The group is a child of the menu, so the next rebuild's sweep removes it. Being exclusive,
    // it keeps only one level checked.
    auto* group = new QActionGroup(this);
    group->setExclusive(true);
    // Best is drawn as High and shows as High.
    const Quality current = engine.quality() == Quality::Best ? Quality::High : engine.quality();
    const std::pair<QString, Quality> levels[] = {
        {tr("Low"), Quality::Low}, {tr("Medium"), Quality::Medium}, {tr("High"), Quality::High}};
    for (const auto& [name, level] : levels) {
        QAction* action = submenu->addAction(name);
        action->setCheckable(true);
        // An engine at Best leaves High checked, because 'current' maps Best to High.
        action->setChecked(level == current);
        group->addAction(action);
        // The structured binding's level is copied into the capture, because 'levels' is gone by
        // the time the handler runs.
        connect(action, &QAction::triggered, this, [this, &engine, level = level] {
            engine.setQuality(level);
            changed_();
        });
    }
}

} // namespace florvane::flash
