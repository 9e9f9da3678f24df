#include "SwfMovieEngine.h"

#include "model/MovieLoader.h"
#include "render/StageRenderer.h"
#include "timeline/FrameClock.h"
#include "timeline/MoviePlayer.h"

#include <QPainter>

#include <chrono>
#include <cstdio>
#include <stdexcept>

namespace florvane::flash {

using Clock = engine::timeline::FrameClock::Clock;

SwfMovieEngine::SwfMovieEngine()
    : clock_(std::make_unique<engine::timeline::FrameClock>())
{
    wakeUp_.setSingleShot(true);
    wakeUp_.setTimerType(Qt::PreciseTimer);
    connect(&wakeUp_, &QTimer::timeout, this, [this] { tick(); });
}

SwfMovieEngine::~SwfMovieEngine() = default;

void SwfMovieEngine::load(const QString& path)
{
    wakeUp_.stop();
    player_.reset();
    auto movie = engine::model::loadMovieFile(path);
    if (movie->actionScript3)
        std::fprintf(stderr, "florvane: %s is an ActionScript 3 movie; its scripts do not run\n",
                     qUtf8Printable(path));
    player_ = std::make_unique<engine::timeline::MoviePlayer>(movie);
    clock_->setFrameRate(movie->frameRate);
    clock_->start(Clock::now());
    scheduleNextTick();
}

engine::timeline::MoviePlayer& SwfMovieEngine::player() const
{
    if (!player_)
        throw std::logic_error("No movie is open");
    return *player_;
}

void SwfMovieEngine::play()
{
    player().play();
}

void SwfMovieEngine::stop()
{
    player().stop();
}

bool SwfMovieEngine::isPlaying() const
{
    return player_ && player_->isPlaying();
}

int SwfMovieEngine::totalFrames() const
{
    return player().frameCount();
}

int SwfMovieEngine::currentFrame() const
{
    return player().currentFrame();
}

void SwfMovieEngine::gotoFrame(int frame)
{
    player().gotoFrame(frame);
}

void SwfMovieEngine::setScaleMode(int mode)
{
    scaleMode_ = mode;
}

void SwfMovieEngine::paint(QPainter& painter, const QRectF& area) const
{
    painter.setRenderHint(QPainter::Antialiasing);
    engine::render::renderFrame(painter, player(), area, static_cast<engine::render::ScaleMode>(scaleMode_));
}

void SwfMovieEngine::setFrameListener(std::function<void()> listener)
{
    listener_ = std::move(listener);
}

bool SwfMovieEngine::pointer(Pointer event, QPointF position, const QRectF& area)
{
    if (!player_)
        return false;
    if (event == Pointer::Leave)
        return player_->pointerLeave();
    // Back through the same stage transform paint() draws with.
    const QTransform toArea = engine::render::stageTransform(player_->movie().stage, area.size(),
                                                             static_cast<engine::render::ScaleMode>(scaleMode_))
        * QTransform::fromTranslate(area.x(), area.y());
    bool invertible = false;
    const QPointF stagePoint = toArea.inverted(&invertible).map(position);
    if (!invertible)
        return false;
    switch (event) {
    case Pointer::Press: return player_->pointerPress(stagePoint);
    case Pointer::Release: return player_->pointerRelease(stagePoint);
    case Pointer::Move:
    case Pointer::Leave: break;
    }
    return player_->pointerMove(stagePoint);
}

bool SwfMovieEngine::pointerOverButton() const
{
    return player_ && player_->pointerOverButton();
}

void SwfMovieEngine::tick()
{
    if (!player_)
        return;
    if (clock_->ticksDue(Clock::now()) > 0) {
        player_->advance();
        if (listener_)
            listener_();
    }
    scheduleNextTick();
}

void SwfMovieEngine::scheduleNextTick()
{
    using namespace std::chrono;
    const auto wait = duration_cast<milliseconds>(clock_->nextTick() - Clock::now());
    wakeUp_.start(static_cast<int>(std::max<milliseconds::rep>(0, wait.count())));
}

} // namespace florvane::flash
