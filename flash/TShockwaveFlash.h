#pragma once

#include "MovieEngine.h"

#include <QString>
#include <QWidget>

#include <memory>
#include <optional>

namespace florvane::flash {
class MovieMenu;
}

// The movie control. It hosts a MovieEngine and offers the eight operations
// the main window uses: Movie, Play, TotalFrames, Stop, StopPlay, FrameNum,
// CurrentFrame and ScaleMode. Frames are 0-based, as the engine reports them.
//
// A failing operation throws the engine's exception unchanged. A movie that
// cannot be opened is not a failure of the window's: the control shows a
// short notice naming the file and the reason, and reports 0 frames.
//
// The start-up settings the form stores for the control (its ControlData)
// are plain properties; only the scale matters to the engine.
class TShockwaveFlash : public QWidget {
    Q_OBJECT
    Q_PROPERTY(QString windowMode READ windowMode WRITE setWindowMode)
    Q_PROPERTY(QString quality READ quality WRITE setQuality)
    Q_PROPERTY(QString scale READ scale WRITE setScale)
    Q_PROPERTY(QString networkAccess READ networkAccess WRITE setNetworkAccess)
    Q_PROPERTY(QString fullScreenAllowed READ fullScreenAllowed WRITE setFullScreenAllowed)

public:
    explicit TShockwaveFlash(QWidget* parent = nullptr);
    ~TShockwaveFlash() override;

    // Replaces the engine; the movie, if any, is forgotten. Tests put a
    // stand-in here before the window loads its movie.
    void setEngine(std::unique_ptr<florvane::flash::MovieEngine> engine);
    florvane::flash::MovieEngine& engine() const { return *engine_; }

    // The eight operations.
    void SetMovie(const QString& path);
    QString Movie() const { return movie_; }
    void Play();
    int TotalFrames() const;
    void Stop();
    void StopPlay();
    void SetFrameNum(int frame);
    int CurrentFrame() const;
    void SetScaleMode(int mode);
    int ScaleMode() const { return scaleMode_; }

    // The movie's right-click menu, filled each time it opens; null until
    // the first right click over a movie.
    florvane::flash::MovieMenu* movieMenu() const { return menu_; }

    // Empty while a movie is open; otherwise what the control shows instead.
    QString notice() const { return notice_; }

    QString windowMode() const { return windowMode_; }
    QString quality() const { return quality_; }
    QString scale() const { return scale_; }
    QString networkAccess() const { return networkAccess_; }
    QString fullScreenAllowed() const { return fullScreenAllowed_; }
    void setWindowMode(const QString& mode) { windowMode_ = mode; }
    // "Low", "Medium", "High", "Best", "AutoLow" or "AutoHigh": the quality
    // the movie starts at (the automatic ones start at their level). Other
    // names leave the quality as it is.
    void setQuality(const QString& quality);
    // "ShowAll", "NoBorder", "ExactFit" or "NoScale": the scale mode the
    // control starts with. Other names leave the mode as it is.
    void setScale(const QString& scale);
    void setNetworkAccess(const QString& access) { networkAccess_ = access; }
    void setFullScreenAllowed(const QString& allowed) { fullScreenAllowed_ = allowed; }

    QSize sizeHint() const override;
    // While a field of the movie takes text: enabled, and its caret.
    QVariant inputMethodQuery(Qt::InputMethodQuery query) const override;

Q_SIGNALS:
    // The movie asked its player for something ("quit", "fullscreen");
    // delivered after the engine's work, never in the middle of a frame.
    void FSCommand(const QString& command, const QString& args);

protected:
    void keyPressEvent(QKeyEvent* event) override;
    bool focusNextPrevChild(bool next) override;
    void inputMethodEvent(QInputMethodEvent* event) override;
    void keyReleaseEvent(QKeyEvent* event) override;
    void paintEvent(QPaintEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;
    void wheelEvent(QWheelEvent* event) override;
    void leaveEvent(QEvent* event) override;
    void contextMenuEvent(QContextMenuEvent* event) override;

private:
    void showNotice(const QString& path, const QString& reason);
    void forwardPointer(florvane::flash::MovieEngine::Pointer kind, QMouseEvent* event);
    void updateCursor();
    // Input methods follow the movie's focused text field.
    void updateTextInput();
    // Repaints only where the movie's picture changed.
    void updateChanged();
    // Hands the engine the quality the control's settings name, if they do.
    void applyQuality();

    std::unique_ptr<florvane::flash::MovieEngine> engine_;
    bool loaded_ = false;
    QString movie_;
    QString notice_;
    int scaleMode_ = 0;
    florvane::flash::MovieMenu* menu_ = nullptr; // a child of the control
    // Eighths of a degree the wheel turned short of a whole notch: fine
    // wheels and touchpads send a notch in pieces.
    int wheelRest_ = 0;
    // Where the pointer was while the viewer drags a zoomed view; empty
    // when no drag is on.
    std::optional<QPointF> panFrom_;

    QString windowMode_;
    QString quality_;
    QString scale_;
    QString networkAccess_;
    QString fullScreenAllowed_;
};
