#pragma once

#include "timeline/ContextMenuContent.h"
#include "timeline/Quality.h"

#include <QPointF>
#include <QRectF>
#include <QRegion>
#include <QString>

#include <functional>
#include <optional>

class QPainter;

namespace florvane::flash {

// What the movie control needs from whatever plays the movie. Frame numbers
// are 0-based. Any call may throw std::exception carrying a text fit to show
// a viewer; the control lets those through to the window layer.
class MovieEngine {
public:
    virtual ~MovieEngine() = default;

    // Opens the movie at 'path' and shows its first frame. Throws when the
    // file cannot be opened or holds no movie.
    virtual void load(const QString& path) = 0;

    virtual void play() = 0;
    virtual void stop() = 0;
    // A second way to halt playback; engines with nothing to add just stop.
    virtual void stopPlay() { stop(); }
    virtual bool isPlaying() const = 0;

    virtual int totalFrames() const = 0;
    virtual int currentFrame() const = 0;
    // Out-of-range frames show the nearest end.
    virtual void gotoFrame(int frame) = 0;

    // 0 show all, 1 no border, 2 stretch, 3 actual size.
    virtual void setScaleMode(int mode) = 0;

    // Draws the current frame into 'area', background included.
    virtual void paint(QPainter& painter, const QRectF& area) const = 0;

    // Where the picture drawn into 'area' may have changed since the last
    // call; engines that do not track it say the whole area.
    virtual QRegion takeDamage(const QRectF& area) { return QRegion(area.toAlignedRect()); }

    // Called whenever the picture changes without a call from the control
    // (the movie's own clock moved on), so the control can repaint.
    virtual void setFrameListener(std::function<void()> listener) = 0;

    // The mouse over 'area' (where paint draws), in the control's
    // coordinates; returns whether the picture may have changed. Engines
    // without buttons ignore it.
    // DoubleClick follows the Press of a second click in quick succession.
    enum class Pointer { Move, Press, Release, Leave, DoubleClick };
    virtual bool pointer(Pointer, QPointF, const QRectF&) { return false; }
    // The wheel turned by whole notches (away from the viewer positive) with
    // the pointer at 'position'; returns whether the picture may have changed.
    virtual bool wheel(QPointF position, int notches, const QRectF& area)
    {
        (void)position, (void)notches, (void)area;
        return false;
    }
    // Whether the last pointer position is over a button of the movie.
    virtual bool pointerOverButton() const { return false; }
    // Whether the movie asked for the pointer to be hidden over it.
    virtual bool pointerHidden() const { return false; }

    // A key the viewer pressed or released over the movie, by the code
    // scripts see, with the keys held (KeyShift, KeyControl); returns whether
    // the picture may have changed.
    enum KeyModifiers : int { KeyShift = 1, KeyControl = 2 };
    virtual bool key(int keyCode, bool down, int modifiers = 0)
    {
        (void)keyCode, (void)down, (void)modifiers;
        return false;
    }
    // Text typed or committed by an input method, for the movie's focused
    // text field; returns whether the picture may have changed.
    virtual bool text(const QString& typed) { (void)typed; return false; }
    // What an input method is composing, shown at the caret until committed
    // through text() (empty: nothing), with the input method's caret
    // 'caret' units into it; returns whether the picture may have changed.
    virtual bool compose(const QString& preedit, int caret)
    {
        (void)preedit;
        (void)caret;
        return false;
    }
    // Whether a text field of the movie takes typed text now, and where its
    // caret stands in 'area' (where paint draws).
    virtual bool textFocused() const { return false; }
    virtual std::optional<QRectF> textCaret(const QRectF& area) const { (void)area; return std::nullopt; }
    // Whether Tab moves the focus between the movie's fields rather than
    // between the window's widgets.
    virtual bool takesTab() const { return false; }
    // The movie's right-click menu at a point of 'area' (where paint draws):
    // which of the player's entries it keeps and its own items, whose ids
    // come back through menuItemChosen. Engines without scripts keep all.
    virtual engine::timeline::ContextMenuContent menuAt(QPointF position, const QRectF& area)
    {
        (void)position, (void)area;
        return {};
    }
    virtual void menuItemChosen(int id) { (void)id; }
    // The viewer's zoom over the scale mode's view: 'factor' times about a
    // point of 'area', never below the whole view, which resetZoom returns to.
    virtual void zoomAbout(QPointF position, const QRectF& area, double factor)
    {
        (void)position, (void)area, (void)factor;
    }
    virtual void resetZoom() {}
    virtual double zoom() const { return 1.0; }
    // Whether the view is zoomed in past the whole view (a zoom this close
    // to 1 is the whole view).
    bool zoomed() const { return zoom() > 1.0 + 1e-9; }
    // Moves a zoomed view by 'delta' pixels of 'area', never past the
    // movie's edges; the whole view does not move.
    virtual void panBy(QPointF delta, const QRectF& area) { (void)delta, (void)area; }
    // Whether a press at a point of 'area' lands on something of the movie's
    // that takes it (a button, a clip acting as one, a text field); a press
    // anywhere else may drag a zoomed view. Engines without buttons say no.
    virtual bool takesPressAt(QPointF position, const QRectF& area)
    {
        (void)position, (void)area;
        return false;
    }
    // How finely the movie is drawn; its scripts may change it too. What is
    // set here is also the quality the next movie opened starts at.
    virtual engine::timeline::Quality quality() const { return engine::timeline::Quality::High; }
    virtual void setQuality(engine::timeline::Quality quality) { (void)quality; }
    // Whether the movie goes round from its last frame or stops there.
    virtual bool isLooping() const { return true; }
    virtual void setLooping(bool looping) { (void)looping; }
    // Commands the movie sends its player (fscommand "quit", "fullscreen").
    using CommandListener = std::function<void(const QString& command, const QString& args)>;
    virtual void setCommandListener(CommandListener listener) { (void)listener; }
};

} // namespace florvane::flash
