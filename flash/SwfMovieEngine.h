#pragma once

#include "MovieEngine.h"

#include <QObject>
#include <QTimer>

#include <memory>

namespace engine::model {
struct Movie;
}
namespace engine::timeline {
class MoviePlayer;
class FrameClock;
}

namespace florvane::flash {

// The project's own SWF engine behind the control's interface: the movie
// model, its player, and a clock that ticks the player at the movie's rate.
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
    void setFrameListener(std::function<void()> listener) override;
    bool pointer(Pointer event, QPointF position, const QRectF& area) override;
    bool pointerOverButton() const override;

private:
    void tick();
    void scheduleNextTick();
    engine::timeline::MoviePlayer& player() const;

    std::unique_ptr<engine::timeline::MoviePlayer> player_;
    std::unique_ptr<engine::timeline::FrameClock> clock_;
    // The clock only says when a tick is due; a precise single-shot timer
    // wakes us then, so frames neither drift nor bunch up.
    QTimer wakeUp_;
    int scaleMode_ = 0;
    std::function<void()> listener_;
};

} // namespace florvane::flash
