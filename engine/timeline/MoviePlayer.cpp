/*
 * Runs a movie's root timeline for the viewer. It holds the movie, the timeline driver, the root
 * checkpoints, the root state and the button tracker. Each entry point opens a step with
 * beginStep, does its work, then calls stepEnded so scripts finish and unused loaded movies are
 * released; most then refresh the buttons. When scripts load a movie into level 0, advance swaps
 * the root in place of a normal tick.
 */
#include "MoviePlayer.h"

#include "ButtonTracker.h"
#include "Checkpoints.h"
#include "DisplayList.h"
#include "Instance.h"
#include "ScriptHost.h"
#include "TimelineDriver.h"
#include "TypedKey.h"

#include "io/Diagnostics.h"

#include <utility>

namespace engine::timeline {

struct MoviePlayer::State {
    // The driver is built from *movie, and stage and frameRate read movie too, so movie must stay
    // declared first among the members.
    State(std::shared_ptr<const model::Movie> m, PlayerHosts h)
        : movie(std::move(m)), hosts(h), driver(*movie, PlayerLimits{}, h)
    {
    }

    std::shared_ptr<const model::Movie> movie;
    // What level 0 keeps of the movie the player started with when it
    // plays another: the stage's size and the clock's rate.
    QRectF stage = movie->stage;
    double frameRate = movie->frameRate;
    PlayerHosts hosts;
    TimelineDriver driver;
    std::unique_ptr<Checkpoints> checkpoints;
    TimelineState root;
    ButtonTracker buttons;
    bool shiftDown = false; // for the characters keys type
    bool looping = true;
};

// Checkpoints exist before scripts attach and before the first frame starts, and the first frame
// is shown inside a step of its own.
MoviePlayer::MoviePlayer(std::shared_ptr<const model::Movie> movie, PlayerHosts hosts)
    : d(std::make_unique<State>(std::move(movie), hosts))
{
    if (d->movie->actionScript3 && hosts.diagnostics)
        hosts.diagnostics->report("script", "this movie is scripted in ActionScript 3; its timeline plays without scripts");
    setCheckpointInterval(defaultCheckpointInterval);
    if (hosts.scripts)
        hosts.scripts->attach(d->driver, d->root);
    d->driver.beginStep(d->root);
    d->driver.start(d->root, d->movie->root, 0, nullptr);
    stepEnded();
}

// Scripts end the step before unused movies are released, so anything they still touched during
// the step is let go only afterwards.
void MoviePlayer::stepEnded()
{
    if (d->hosts.scripts)
        d->hosts.scripts->stepEnded();
    d->driver.releaseUnused();
}

void MoviePlayer::replaceRoot(std::shared_ptr<const model::Movie> loaded)
{
    // A copy, so level 0's stage and rate can replace the loaded values without changing the
    // shared loaded movie.
    auto root = std::make_shared<model::Movie>(*loaded);
    root->stage = d->stage;
    root->frameRate = d->frameRate;
    if (root->actionScript3 && d->hosts.diagnostics)
        d->hosts.diagnostics->report("script", "the movie loaded into level 0 is scripted in ActionScript 3; its timeline plays without scripts");
    // What the old movie sounded like ends with it.
    if (FrameEventSink* events = d->driver.liveEvents()) {
        // Each root object is reported removed and every sound stopped, but only when the driver
        // has a live sink.
        for (std::size_t i = 0; i < d->root.displayList.size(); ++i)
            d->driver.reportRemoved(d->root.displayList.instanceAt(i));
        events->timelineRemoved(RootTimelineKey);
        events->stopAllSounds();
    }
    d->root = {};
    d->buttons = {};
    // The old movie lives on until everyone heard it goes.
    const std::shared_ptr<const model::Movie> old = std::exchange(d->movie, std::move(root));
    d->driver.replaceMovie(*d->movie);
    // The interval is read from the old checkpoints before they are rebuilt for the new root.
    setCheckpointInterval(checkpointInterval());
    d->driver.beginStep(d->root);
    d->driver.start(d->root, d->movie->root, 0, nullptr);
}

std::size_t MoviePlayer::loadedMovieCount() const
{
    return d->driver.adoptedCount();
}

std::uint64_t MoviePlayer::releasedMovieCount() const
{
    return d->driver.releasedCount();
}

MoviePlayer::~MoviePlayer() = default;

const model::Movie& MoviePlayer::movie() const
{
    return *d->movie;
}

int MoviePlayer::frameCount() const
{
    return TimelineDriver::frameCount(d->movie->root);
}

int MoviePlayer::currentFrame() const
{
    return d->root.frame;
}

bool MoviePlayer::isPlaying() const
{
    return d->root.playing;
}

void MoviePlayer::play()
{
    // The sink is told only on a real change, so repeated play or stop calls send no duplicate
    // events.
    if (!d->root.playing && d->hosts.events)
        d->hosts.events->playerResumed();
    d->root.playing = true;
}

void MoviePlayer::stop()
{
    if (d->root.playing && d->hosts.events)
        d->hosts.events->playerPaused();
    d->root.playing = false;
}

void MoviePlayer::gotoFrame(int frame)
{
    d->driver.beginStep(d->root);
    // Events and frame actions follow only when jump reports success; the event gives the frame
    // the root actually landed on.
    if (d->driver.jump(d->root, d->movie->root, frame, 0)) {
        if (d->hosts.events)
            d->hosts.events->timelineJumped(RootTimelineKey, d->movie->root, d->root.frame);
        d->driver.runFrameActions(d->root, d->movie->root, 0, nullptr);
    }
    stepEnded();
    d->buttons.refresh(d->root, d->movie->root, d->driver);
}

void MoviePlayer::setLooping(bool looping)
{
    d->looping = looping;
}

bool MoviePlayer::isLooping() const
{
    return d->looping;
}

void MoviePlayer::advance()
{
    // Without looping the root rests on its last frame; its sprites play on.
    if (!d->looping && d->root.playing && d->root.frame + 1 >= frameCount())
        stop();
    d->driver.beginStep(d->root);
    if (d->hosts.scripts) {
        d->hosts.scripts->tickStarting();
        // A movie loaded into level 0 shows its first frame this tick.
        if (std::shared_ptr<const model::Movie> next = d->hosts.scripts->takeRootMovie()) {
            replaceRoot(std::move(next));
            stepEnded();
            d->buttons.refresh(d->root, d->movie->root, d->driver);
            return;
        }
    }
    d->driver.advance(d->root, d->movie->root, 0, nullptr);
    stepEnded();
    d->buttons.refresh(d->root, d->movie->root, d->driver);
}

const DisplayList& MoviePlayer::displayList() const
{
    return d->root.displayList;
}

bool MoviePlayer::pointerMove(QPointF stagePoint)
{
    // Scripts see the input first in their own step, then buttons react; the result reports only
    // button changes.
    scriptInput({ScriptInput::Kind::PointerMove, stagePoint.x(), stagePoint.y(), 0, 0, {}});
    const bool changed = d->buttons.move(d->root, d->movie->root, d->driver, stagePoint);
    stepEnded();
    return changed;
}

bool MoviePlayer::pointerPress(QPointF stagePoint)
{
    scriptInput({ScriptInput::Kind::PointerDown, stagePoint.x(), stagePoint.y(), 0, 0, {}});
    const bool changed = d->buttons.press(d->root, d->movie->root, d->driver, stagePoint);
    stepEnded();
    return changed;
}

bool MoviePlayer::pointerRelease(QPointF stagePoint)
{
    scriptInput({ScriptInput::Kind::PointerUp, stagePoint.x(), stagePoint.y(), 0, 0, {}});
    const bool changed = d->buttons.release(d->root, d->movie->root, d->driver, stagePoint);
    stepEnded();
    return changed;
}

bool MoviePlayer::pointerDoubleClick(QPointF stagePoint)
{
    scriptInput({ScriptInput::Kind::DoubleClick, stagePoint.x(), stagePoint.y(), 0, 0, {}});
    // Only scripts take double clicks and wheels, so the result says whether a script host exists
    // to receive them.
    return d->hosts.scripts != nullptr;
}

bool MoviePlayer::pointerWheel(QPointF stagePoint, int notches)
{
    scriptInput({ScriptInput::Kind::Wheel, stagePoint.x(), stagePoint.y(), 0, 0, {}, notches});
    return d->hosts.scripts != nullptr;
}

bool MoviePlayer::pointerLeave()
{
    const bool changed = d->buttons.leave(d->root, d->movie->root, d->driver);
    stepEnded();
    return changed;
}

bool MoviePlayer::pointerOverButton() const
{
    return d->buttons.handOverButton(d->root, d->movie->root, d->driver)
        || (d->hosts.scripts && d->hosts.scripts->pointerOverButton());
}

bool MoviePlayer::takesPressAt(QPointF stagePoint)
{
    return d->buttons.buttonAt(d->root, d->driver, stagePoint)
        || (d->hosts.scripts && d->hosts.scripts->takesPressAt(stagePoint));
}

void MoviePlayer::scriptInput(const ScriptInput& event)
{
    // Without a script host, input goes to buttons alone.
    if (!d->hosts.scripts)
        return;
    d->driver.beginStep(d->root);
    d->hosts.scripts->input(event);
    stepEnded();
}

void MoviePlayer::keyEvent(int keyCode, bool down, int modifiers)
{
    // Shift is tracked before keyPressCode, which needs it to pick the typed character.
    if (keyCode == kShiftKey)
        d->shiftDown = down;
    scriptInput({down ? ScriptInput::Kind::KeyDown : ScriptInput::Kind::KeyUp, 0, 0, keyCode, modifiers, {}});
    // Buttons see only key presses; stepEnded runs again only when a button took the key.
    if (down && d->buttons.keyPress(d->root, d->movie->root, d->driver, keyPressCode(keyCode, d->shiftDown)))
        stepEnded();
}

void MoviePlayer::textInput(const std::string& utf8)
{
    scriptInput({ScriptInput::Kind::Text, 0, 0, 0, 0, utf8});
}

void MoviePlayer::textPreedit(const std::string& utf8, int caret)
{
    scriptInput({ScriptInput::Kind::Preedit, 0, 0, 0, 0, utf8, 0, caret});
}

void MoviePlayer::setCheckpointInterval(int frames)
{
    // Every call replaces the checkpoints with empty ones for the current root, and the driver is
    // pointed at the new set.
    d->checkpoints = std::make_unique<Checkpoints>(d->movie->root, frames);
    d->driver.setRootCheckpoints(d->checkpoints.get());
}

int MoviePlayer::checkpointInterval() const
{
    return d->checkpoints->interval();
}

} // namespace engine::timeline
