#pragma once

// The seam between timelines and whatever runs their ActionScript. The
// timeline layer declares it; engine/script implements it; the stage wires
// the two together.

#include "ContextMenuContent.h"
#include "Quality.h"

#include <QPointF>
#include <QRectF>

#include <cstdint>
#include <optional>
#include <memory>
#include <span>
#include <string>
#include <string_view>

namespace engine::model {
struct Movie;
}

namespace engine::timeline {

class MediaStreams;

struct Instance;
struct TimelineState;
class SoundControl;
class TimelineDriver;
class FieldMetrics;
class ObjectPictures;
class Drawing;

// What a script may do to the timeline it runs against (the root or a
// sprite). Frames are 0-based.
class TimelineControl {
public:
    virtual ~TimelineControl() = default;
    virtual int currentFrame() const = 0;
    virtual int frameCount() const = 0;
    virtual bool isPlaying() const = 0;
    virtual void play() = 0;
    virtual void stop() = 0;
    // Shows 'frame' (clamped) as a goto does; false when already there.
    virtual bool gotoFrame(int frame) = 0;
    virtual bool hasLabel(std::string_view label) const = 0;
    // False when the timeline has no such label or is already there.
    virtual bool gotoLabel(std::string_view label) = 0;
    // Silences every sound of the movie, whichever timeline asks.
    virtual void stopAllSounds() = 0;
};

enum class ScriptSource {
    Frame,     // DoAction of a frame being shown
    Init,      // DoInitAction, once, before its frame's actions
    Button,    // a button's condition actions on a transition
    ClipEvent, // a placed clip's event handler
};

struct ScriptCall {
    ScriptSource source = ScriptSource::Frame;
    std::span<const std::uint8_t> code;
    int swfVersion = 6;
    // The instance whose timeline the script belongs to; null for the root.
    Instance* target = nullptr;
    int level = 0; // nesting below the root, 0 for the root
    std::uint32_t clipEvent = 0; // ClipEvent: the event flag being handled
    std::size_t entry = 0;       // where running starts in 'code'
};

// Keys held with a key event.
enum KeyModifier : int { NoModifier = 0, ShiftModifier = 1, ControlModifier = 2 };

// Viewer input as scripts hear it; points are in stage twips.
struct ScriptInput {
    // DoubleClick follows the PointerDown of a second press in quick
    // succession; Wheel turns the wheel by 'wheelNotches' (away from the
    // viewer positive); Preedit is an input method's uncommitted 'text'.
    enum class Kind { PointerMove, PointerDown, PointerUp, KeyDown, KeyUp, Text, DoubleClick, Wheel, Preedit };
    Kind kind = Kind::PointerMove;
    double x = 0;
    double y = 0;
    int keyCode = 0;   // key events: the code scripts see
    int modifiers = 0; // key events: KeyModifier bits
    std::string text;  // Text: what the viewer typed (an input method's commit too), UTF-8
    int wheelNotches = 0;
    int preeditCaret = 0; // Preedit: where the caret stands in 'text', UTF-16 units
};

class ScriptHost {
public:
    virtual ~ScriptHost() = default;
    // Runs the call's code against 'control'. Returns whether the script
    // moved the playhead of 'control' (the timeline then runs the actions of
    // the frame it landed on).
    virtual bool run(const ScriptCall& call, TimelineControl& control) = 0;
    // A sprite was placed on a display list and its first frame is about to
    // be built: scripts may give it its class first.
    virtual void placed(Instance& sprite) { (void)sprite; }
    // The placed sprite's first frame is built (its children exist) and its
    // actions are about to run: scripts construct it now.
    virtual void built(Instance& sprite) { (void)sprite; }
    // A movie scripts loaded into level 0 since the last call, once: it
    // replaces the player's whole movie (every level) now, and scripts have
    // let go of what they kept of the old one. Null when there is none.
    virtual std::shared_ptr<const model::Movie> takeRootMovie() { return nullptr; }
    // The player let go of 'movie' (a loaded one shown nowhere any more, or
    // the one level 0 played): what scripts keep by its address goes. It is
    // still alive during the call.
    virtual void movieReleased(const model::Movie& movie) { (void)movie; }
    // The player's live tree, which scripts reach by name and path; given
    // once, before the first frame runs, and outliving the host's use of it.
    virtual void attach(TimelineDriver& driver, TimelineState& root) { (void)driver, (void)root; }
    // The movie's sound, for scripts that play it; given before the first
    // frame runs (or never, for a silent stage) and outliving the host.
    virtual void attachSounds(SoundControl& sounds) { (void)sounds; }
    // The player finished a step (a tick, an outside goto, pointer input):
    // no timeline is being walked, so deferred work may change any of them.
    virtual void stepEnded() {}
    // A tick begins: clips hear enterFrame before any timeline moves.
    virtual void tickStarting() {}
    // Input, before the player's buttons see it.
    virtual void input(const ScriptInput& event) { (void)event; }
    // Whether the pointer is over a clip that acts as a button.
    virtual bool pointerOverButton() const { return false; }
    // Whether a press at a stage point would land on something of the
    // scripts' that takes it: a clip acting as a button or a text field the
    // viewer can click into.
    virtual bool takesPressAt(QPointF stagePoint) { (void)stagePoint; return false; }
    // Lays out text fields for scripts and clicks; given once by the stage,
    // outliving the host's use of it.
    virtual void setFieldMetrics(const FieldMetrics* metrics) { (void)metrics; }
    // Draws objects into script pixels (BitmapData.draw); given once by the
    // stage, outliving the host's use of it.
    virtual void setObjectPictures(const ObjectPictures* pictures) { (void)pictures; }
    // A text field has the focus and takes typed text; where its caret is,
    // in stage twips.
    virtual bool textFocused() const { return false; }
    virtual std::optional<QRectF> textCaret() const { return std::nullopt; }
    // Tab moves the focus between fields: the movie has one that can take it.
    virtual bool takesTab() const { return false; }
    // The video files scripts may play; given once, before the first frame
    // runs, and outliving the host's use of it.
    virtual void attachMedia(MediaStreams& media) { (void)media; }
    // Whether a button character may take the pointer (scripts may disable it).
    virtual bool buttonEnabled(const Instance& button) const { (void)button; return true; }
    // Whether the pointer shows a hand over a button character.
    virtual bool buttonShowsHand(const Instance& button) const { (void)button; return true; }
    // Whether a button character tracks the pressed pointer as a menu
    // button; 'defined' is what its definition says.
    virtual bool buttonTracksAsMenu(const Instance& button, bool defined) const { (void)button; return defined; }
    // A button went through 'condition' (a ButtonCondition), after its own
    // actions ran; scripts may have handlers for it.
    virtual void buttonTransition(const Instance& button, std::uint16_t condition) { (void)button, (void)condition; }
    // Whether the movie asked for the pointer to be hidden over it.
    virtual bool pointerHidden() const { return false; }
    // What scripts drew on the root with the drawing methods; the root is no
    // instance, so the host keeps it.
    virtual std::shared_ptr<const Drawing> rootDrawing() const { return nullptr; }
    // The view the movie is shown in: its size in pixels and the scale mode
    // by the name scripts use ("showAll", "noBorder", "exactFit", "noScale").
    virtual void viewChanged(int width, int height, std::string_view scaleMode)
    {
        (void)width, (void)height, (void)scaleMode;
    }
    // A scale mode the movie asked for since the last call (Stage.scaleMode,
    // fscommand allowscale), by the name scripts use; empty when none. Each
    // request is handed out once.
    virtual std::string takeScaleModeRequest() { return {}; }
    // Stage.align: any of "T" or "B" then "L" or "R"; empty centres.
    virtual std::string viewAlign() const { return {}; }
    // The drawing quality, which scripts read and set.
    virtual Quality quality() const { return Quality::High; }
    virtual void setQuality(Quality quality) { (void)quality; }
    // The right-click menu at a stage point (twips): the movie's menu of the
    // innermost object under it that has one, else the root's. Scripts hear
    // the menu is about to show before this returns.
    virtual ContextMenuContent contextMenuAt(QPointF stagePoint)
    {
        (void)stagePoint;
        return {};
    }
    // The viewer chose one of the movie's items of the last menu; its
    // handler runs when the next tick starts.
    virtual void contextMenuChosen(int id) { (void)id; }
};

} // namespace engine::timeline
