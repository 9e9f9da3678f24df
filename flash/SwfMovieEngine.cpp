/*
 * Adapts the engine's Stage to the MovieEngine interface. load tears down any previous movie and
 * builds a sound mixer if the audio device reports a rate and starts. It then creates the script
 * host and the stage, starts the stage clock and arms a precise single-shot timer. Each tick
 * advances the stage, tells the frame listener when something visible changed, and re-arms the
 * timer for the next moment anything is due. Input calls map control coordinates to stage points
 * through the current scale mode, forward them, and then run followScripts so a scale mode the
 * scripts asked for takes effect. Calls made through stage() throw when no movie is open; the
 * others answer with defaults.
 */
#include "SwfMovieEngine.h"

#include "AudioOutput.h"
#include "LockedSoundMixer.h"
#include "model/MovieLoader.h"
#include "script/VmScriptHost.h"
#include "stage/Stage.h"

#include <QPainter>

#include <chrono>
#include <stdexcept>

namespace florvane::flash {

using Clock = engine::Stage::Clock;
using engine::render::ScaleMode;

// diagnostics_ is declared before audio_, so it already exists when AudioOutput receives it.
SwfMovieEngine::SwfMovieEngine() : audio_(std::make_unique<AudioOutput>(diagnostics_))
{
    wakeUp_.setSingleShot(true);
    wakeUp_.setTimerType(Qt::PreciseTimer);
    // Single shot: each tick arms the timer again, so the wait always follows the stage's own next
    // due time.
    connect(&wakeUp_, &QTimer::timeout, this, [this] { tick(); });
}

SwfMovieEngine::~SwfMovieEngine()
{
    closeMovie();
}

void SwfMovieEngine::closeMovie()
{
    wakeUp_.stop();
    // The output thread pulls from the mixer: it stops before the mixer goes.
    audio_->stop();
    // The stage goes before the mixer because the stage options hold raw pointers to it (events,
    // mediaSound).
    stage_.reset();
    mixer_.reset();
}

void SwfMovieEngine::load(const QString& path)
{
    closeMovie();
    // If this throws, closeMovie has already run, so no stage is left open.
    auto movie = engine::model::loadMovieFile(path, engine::model::Decoding::OnFirstUse);
    // A rate of 0 means no mixer: events and mediaSound stay null and the movie plays silently.
    if (audio_->rate() > 0) {
        mixer_ = std::make_unique<LockedSoundMixer>(movie, audio_->rate(), diagnostics_,
                                                    [audio = audio_.get()] { return audio->running(); });
        // A device that will not start leaves the movie silent, not stalled.
        if (!audio_->start([mixer = mixer_.get()](std::span<float> out) { mixer->render(out); }))
            mixer_.reset();
    }
    // scripts_ is rebuilt for each movie path. The listener reads commands_ when called, so
    // setCommandListener takes effect whether it comes before or after load.
    scripts_ = std::make_unique<MovieScripts>(diagnostics_, path);
    scripts_->setCommandListener([this](const QString& command, const QString& args) {
        if (commands_)
            commands_(command, args);
    });
    engine::StageOptions options;
    options.diagnostics = &diagnostics_;
    options.events = mixer_.get();
    options.mediaSound = mixer_.get();
    options.quality = startQuality_;
    options.scripts =
        std::make_unique<engine::script::VmScriptHost>(*scripts_, diagnostics_, engine::script::limitsOf(*movie));
    stage_ = std::make_unique<engine::Stage>(std::move(movie), std::move(options));
    stage_->startClock(Clock::now());
    // The scale mode the first frame's scripts asked for waits for the
    // control's own setScaleMode, which follows every load.
    scheduleNextTick();
}

void SwfMovieEngine::followScripts()
{
    if (!stage_)
        return;
    if (const std::optional<ScaleMode> asked = stage_->takeScaleModeRequest()) {
        // A new scale mode changes the view, so any viewer zoom is dropped.
        scaleMode_ = static_cast<int>(*asked);
        stage_->resetZoom();
    }
}

engine::Stage& SwfMovieEngine::stage() const
{
    // Entry points that go through here throw std::logic_error when no movie is open.
    if (!stage_)
        throw std::logic_error("No movie is open");
    return *stage_;
}

void SwfMovieEngine::play()
{
    stage().play();
}

void SwfMovieEngine::stop()
{
    stage().stop();
}

bool SwfMovieEngine::isPlaying() const
{
    return stage_ && stage_->isPlaying();
}

int SwfMovieEngine::totalFrames() const
{
    return stage().frameCount();
}

int SwfMovieEngine::currentFrame() const
{
    return stage().currentFrame();
}

void SwfMovieEngine::gotoFrame(int frame)
{
    stage().gotoFrame(frame);
    // Going to a frame may run its scripts, which can ask for a scale mode.
    followScripts();
}

void SwfMovieEngine::setScaleMode(int mode)
{
    scaleMode_ = mode;
    if (stage_)
        stage_->resetZoom();
    // A request the scripts made since the last call came after this one's
    // cause (the control sets its mode again once a movie has loaded).
    followScripts();
}

void SwfMovieEngine::paint(QPainter& painter, const QRectF& area) const
{
    stage().render(painter, area, static_cast<ScaleMode>(scaleMode_));
}

QRegion SwfMovieEngine::takeDamage(const QRectF& area)
{
    // Without a movie, the whole area counts as damaged.
    if (!stage_)
        return QRegion(area.toAlignedRect());
    // Each repaint brings the control's size: scripts laying out the movie
    // hear it before the picture is compared.
    stage_->setView(area.size(), static_cast<ScaleMode>(scaleMode_));
    return stage_->takeDamage(area, static_cast<ScaleMode>(scaleMode_));
}

void SwfMovieEngine::setFrameListener(std::function<void()> listener)
{
    listener_ = std::move(listener);
}

bool SwfMovieEngine::pointer(Pointer event, QPointF position, const QRectF& area)
{
    if (!stage_)
        return false;
    if (event == Pointer::Leave) {
        const bool changed = stage_->pointerLeave();
        followScripts();
        return changed;
    }
    const std::optional<QPointF> stagePoint = stage_->stagePointAt(position, area, static_cast<ScaleMode>(scaleMode_));
    // A position with no stage point changes nothing.
    if (!stagePoint)
        return false;
    bool changed = false;
    switch (event) {
    case Pointer::Press:
        // A click, press to release, lets the movie open one address.
        scripts_->allowOneOpening();
        changed = stage_->pointerPress(*stagePoint);
        break;
    case Pointer::Release:
        changed = stage_->pointerRelease(*stagePoint);
        scripts_->endOfGesture();
        break;
    // Only Press grants an opening; double clicks and moves never do.
    case Pointer::DoubleClick:
        changed = stage_->pointerDoubleClick(*stagePoint);
        break;
    case Pointer::Move:
    case Pointer::Leave: changed = stage_->pointerMove(*stagePoint); break;
    }
    followScripts();
    return changed;
}

bool SwfMovieEngine::wheel(QPointF position, int notches, const QRectF& area)
{
    // A turn of zero notches is ignored.
    if (!stage_ || notches == 0)
        return false;
    const std::optional<QPointF> stagePoint = stage_->stagePointAt(position, area, static_cast<ScaleMode>(scaleMode_));
    return stagePoint && stage_->pointerWheel(*stagePoint, notches);
}

bool SwfMovieEngine::pointerOverButton() const
{
    return stage_ && stage_->pointerOverButton();
}

bool SwfMovieEngine::pointerHidden() const
{
    return stage_ && stage_->pointerHidden();
}

bool SwfMovieEngine::key(int keyCode, bool down, int modifiers)
{
    if (!stage_)
        return false;
    // The control's modifier bits are the engine's.
    static_assert(int(KeyShift) == engine::timeline::ShiftModifier
                  && int(KeyControl) == engine::timeline::ControlModifier);
    if (down) {
        // A key press is a gesture of its own: the allowance covers only the scripts that run
        // inside keyPress.
        scripts_->allowOneOpening();
        stage_->keyPress(keyCode, modifiers);
        scripts_->endOfGesture();
    } else {
        stage_->keyRelease(keyCode, modifiers);
    }
    followScripts();
    // Any key reaching an open movie is reported as a possible change.
    return true;
}

bool SwfMovieEngine::text(const QString& typed)
{
    // Empty text is ignored.
    if (!stage_ || typed.isEmpty())
        return false;
    stage_->typeText(typed.toStdString());
    followScripts();
    return true;
}

bool SwfMovieEngine::compose(const QString& preedit, int caret)
{
    if (!stage_)
        return false;
    stage_->composeText(preedit.toStdString(), caret);
    return true;
}

bool SwfMovieEngine::textFocused() const
{
    return stage_ && stage_->textFocused();
}

std::optional<QRectF> SwfMovieEngine::textCaret(const QRectF& area) const
{
    if (!stage_)
        return std::nullopt;
    const std::optional<QRectF> caret = stage_->textCaret();
    if (!caret)
        return std::nullopt;
    // The caret comes back in stage coordinates and is mapped through the view transform into the
    // control's.
    return stage_->viewTransform(area, static_cast<ScaleMode>(scaleMode_)).mapRect(*caret);
}

bool SwfMovieEngine::takesTab() const
{
    return stage_ && stage_->takesTab();
}

void SwfMovieEngine::setCommandListener(CommandListener listener)
{
    commands_ = std::move(listener);
}

void SwfMovieEngine::tick()
{
    if (!stage_)
        return;
    // A playing video file changes the picture between ticks; the repaint
    // asks the stage what changed, so an unchanged picture costs nothing.
    const Clock::time_point now = Clock::now();
    const bool blinked = stage_->blinkCaret(now);
    const bool moved = stage_->tick(now) > 0;
    followScripts();
    // The listener runs if frames advanced, a video file is playing, or the caret blinked.
    if ((moved || stage_->playsVideoFiles() || blinked) && listener_)
        listener_();
    scheduleNextTick();
}

engine::timeline::ContextMenuContent SwfMovieEngine::menuAt(QPointF position, const QRectF& area)
{
    if (!stage_)
        return {};
    const std::optional<QPointF> stagePoint = stage_->stagePointAt(position, area, static_cast<ScaleMode>(scaleMode_));
    engine::timeline::ContextMenuContent content =
        stage_->contextMenuAt(stagePoint.value_or(QPointF(-1, -1)));
    followScripts();
    return content;
}

void SwfMovieEngine::menuItemChosen(int id)
{
    if (stage_)
        stage_->contextMenuChosen(id);
}

void SwfMovieEngine::zoomAbout(QPointF position, const QRectF& area, double factor)
{
    // Throws when no movie is open.
    stage().zoomAbout(position, area, factor);
    // Zooming out of a view panned to one side may uncover what lies past
    // the movie's edge: a pan of nothing brings the movie back.
    stage().panBy({}, area, static_cast<ScaleMode>(scaleMode_));
}

void SwfMovieEngine::panBy(QPointF delta, const QRectF& area)
{
    if (stage_)
        stage_->panBy(delta, area, static_cast<ScaleMode>(scaleMode_));
}

bool SwfMovieEngine::takesPressAt(QPointF position, const QRectF& area)
{
    if (!stage_)
        return false;
    const std::optional<QPointF> stagePoint = stage_->stagePointAt(position, area, static_cast<ScaleMode>(scaleMode_));
    return stagePoint && stage_->takesPressAt(*stagePoint);
}

void SwfMovieEngine::resetZoom()
{
    stage().resetZoom();
}

double SwfMovieEngine::zoom() const
{
    return stage_ ? stage_->zoom() : 1.0;
}

engine::timeline::Quality SwfMovieEngine::quality() const
{
    // Without a movie, this reports the quality the next movie will start at.
    return stage_ ? stage_->quality() : startQuality_;
}

void SwfMovieEngine::setQuality(engine::timeline::Quality quality)
{
    startQuality_ = quality;
    if (stage_)
        stage_->setQuality(quality);
}

bool SwfMovieEngine::isLooping() const
{
    // With no movie, this reports true, which matches the interface default.
    return !stage_ || stage_->isLooping();
}

void SwfMovieEngine::setLooping(bool looping)
{
    stage().setLooping(looping);
}

void SwfMovieEngine::scheduleNextTick()
{
    using namespace std::chrono;
    // Pictures of video files come at their own rate: a 30 fps file in a
    // 12 fps movie still shows every picture.
    constexpr milliseconds videoPictureWait{10};
    auto wait = duration_cast<milliseconds>(stage_->nextTick() - Clock::now());
    if (stage_->playsVideoFiles())
        wait = std::min(wait, videoPictureWait);
    if (const auto blink = stage_->nextCaretBlink(Clock::now()))
        wait = std::min(wait, duration_cast<milliseconds>(*blink - Clock::now()) + milliseconds(1));
    // For example, a next tick 83 ms away with a video file playing waits 10 ms.
    wakeUp_.start(static_cast<int>(std::max<milliseconds::rep>(0, wait.count())));
}

} // namespace florvane::flash
