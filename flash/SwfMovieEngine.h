#pragma once

#include "LoggedDiagnostics.h"
#include "MovieEngine.h"
#include "MovieScripts.h"

#include <QObject>
#include <QTimer>

#include <memory>

namespace engine {
class Stage;
}

namespace florvane::flash {

class AudioOutput;
class LockedSoundMixer;

// The project's own SWF engine behind the control's interface: a thin
// adapter that opens the movie on a stage, wakes the stage when its clock
// says a frame is due, and plays the stage's sound.
class SwfMovieEngine : public QObject, public MovieEngine {
    Q_OBJECT

public:
    SwfMovieEngine();
    ~SwfMovieEngine() override;

    void load(const QString& path) override;
    void play() override;
    void stop() override;
    bool isPlaying() const override;
    int totalFrames() const override;
    int currentFrame() const override;
    void gotoFrame(int frame) override;
    void setScaleMode(int mode) override;
    void paint(QPainter& painter, const QRectF& area) const override;
    QRegion takeDamage(const QRectF& area) override;
    void setFrameListener(std::function<void()> listener) override;
    bool pointer(Pointer event, QPointF position, const QRectF& area) override;
    bool wheel(QPointF position, int notches, const QRectF& area) override;
    bool pointerOverButton() const override;
    bool key(int keyCode, bool down, int modifiers = 0) override;
    bool text(const QString& typed) override;
    bool compose(const QString& preedit, int caret) override;
    bool textFocused() const override;
    std::optional<QRectF> textCaret(const QRectF& area) const override;
    bool takesTab() const override;
    bool pointerHidden() const override;
    void setCommandListener(CommandListener listener) override;
    engine::timeline::ContextMenuContent menuAt(QPointF position, const QRectF& area) override;
    void menuItemChosen(int id) override;
    void zoomAbout(QPointF position, const QRectF& area, double factor) override;
    void resetZoom() override;
    double zoom() const override;
    void panBy(QPointF delta, const QRectF& area) override;
    bool takesPressAt(QPointF position, const QRectF& area) override;
    engine::timeline::Quality quality() const override;
    void setQuality(engine::timeline::Quality quality) override;
    bool isLooping() const override;
    void setLooping(bool looping) override;

private:
    void tick();
    void scheduleNextTick();
    engine::Stage& stage() const;
    void closeMovie();
    // Takes up the scale mode the movie's scripts asked for, if they did.
    void followScripts();

    LoggedDiagnostics diagnostics_;
    std::unique_ptr<AudioOutput> audio_;
    std::unique_ptr<LockedSoundMixer> mixer_;
    // What the movie's scripts reach; outlives the stage that uses it.
    std::unique_ptr<MovieScripts> scripts_;
    CommandListener commands_;
    std::unique_ptr<engine::Stage> stage_;
    // The clock only says when a tick is due; a precise single-shot timer
    // wakes us then, so frames neither drift nor bunch up.
    QTimer wakeUp_;
    int scaleMode_ = 0;
    // The quality the next movie starts at.
    engine::timeline::Quality startQuality_ = engine::timeline::Quality::High;
    std::function<void()> listener_;
};

} // namespace florvane::flash
