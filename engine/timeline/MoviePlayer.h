#pragma once

// The running state of one movie: the root timeline, its display list with
// nested sprite instances, and the playhead. Draws nothing and knows no clock;
// the caller calls advance() once per frame tick. Scripts run through the
// script host it is given; without one, no action runs.
//
// Frame numbers are 0-based throughout.

#include "PlayerHosts.h"
#include "model/Movie.h"

#include <QPointF>

#include <cstddef>
#include <cstdint>
#include <memory>

namespace engine::timeline {

class DisplayList; // defined in DisplayList.h
struct ScriptInput;

class MoviePlayer {
public:
    explicit MoviePlayer(std::shared_ptr<const model::Movie> movie, PlayerHosts hosts = {});
    ~MoviePlayer();
    MoviePlayer(const MoviePlayer&) = delete;
    MoviePlayer& operator=(const MoviePlayer&) = delete;

    // The movie level 0 plays: the one the player started with, or one
    // that its scripts loaded into level 0 since (shown with the first
    // one's stage size and frame rate, as a standalone player keeps them).
    const model::Movie& movie() const;
    // Movies that scripts loaded and that the player keeps while they show,
    // and how many it let go of so far; for tests and the drawing caches.
    std::size_t loadedMovieCount() const;
    std::uint64_t releasedMovieCount() const;

    int frameCount() const;   // frames actually present, at least 1
    int currentFrame() const; // 0-based
    bool isPlaying() const;

    void play();
    void stop();
    // Shows the given frame at once (clamped to 0..frameCount()-1), running
    // that frame's actions; the play state is kept unless an action changes it.
    // The frame already shown stays as it is: its actions do not run again.
    void gotoFrame(int frame);
    // One frame tick: the root moves on when playing (looping at the end,
    // or stopping there when looping is off), and every sprite instance
    // advances.
    void advance();
    // On by default; the viewer turns it off from the movie's menu.
    void setLooping(bool looping);
    bool isLooping() const;

    const DisplayList& displayList() const;

    // The pointer over the stage, in stage twips: buttons change state and
    // run their actions. Each returns whether the picture may have changed.
    bool pointerMove(QPointF stagePoint);
    bool pointerPress(QPointF stagePoint);
    bool pointerRelease(QPointF stagePoint);
    bool pointerLeave();
    // A second press in quick succession, after its pointerPress; and the
    // wheel turned by whole notches (away from the viewer positive) with the
    // pointer at 'stagePoint'. Both go to scripts and text fields only.
    bool pointerDoubleClick(QPointF stagePoint);
    bool pointerWheel(QPointF stagePoint, int notches);
    // Whether the pointer is over a button (a pointing hand shows it).
    bool pointerOverButton() const;
    // Whether a press at 'stagePoint' would land on a button, a clip acting
    // as one or a text field; elsewhere the viewer may drag the view.
    bool takesPressAt(QPointF stagePoint);
    // A key went down or up; scripts hear it (key codes as scripts see them,
    // KeyModifier bits), and a focused text field edits with it.
    void keyEvent(int keyCode, bool down, int modifiers = 0);
    // Text the viewer typed or an input method committed, for the focused
    // field.
    void textInput(const std::string& utf8);
    // What an input method is composing, not yet typed (empty: nothing),
    // with its caret 'caret' UTF-16 units into it.
    void textPreedit(const std::string& utf8, int caret);

    // How far apart the root's checkpoints lie: a goto replays at most this
    // many frames. 0 keeps frame 0 only (every goto back replays from there).
    static constexpr int defaultCheckpointInterval = 32;
    void setCheckpointInterval(int frames);
    int checkpointInterval() const;

private:
    void stepEnded();
    // Level 0 takes 'loaded' in place of everything it showed.
    void replaceRoot(std::shared_ptr<const model::Movie> loaded);
    void scriptInput(const ScriptInput& event);

    struct State;
    std::unique_ptr<State> d;
};

} // namespace engine::timeline
