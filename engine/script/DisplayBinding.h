#pragma once

// Ties script objects to the objects on the player's display tree: each
// sprite instance (and the root) that a script reaches gets one MovieClip
// object, found again by the instance's serial. An object remembers its
// parent object and depth, not the instance itself, because instances are
// copied on write and move in memory; once its instance is gone the object
// is a dead reference that resolves to nothing.

#include "StageView.h"
#include "Value.h"
#include "model/Placement.h"
#include "timeline/DisplayList.h"

#include <QPointF>
#include <QRectF>
#include <QTransform>

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <unordered_set>
#include <utility>
#include <vector>

namespace engine::model {
struct Character;
struct Movie;
struct Timeline;
}
namespace engine::timeline {
struct ScriptInput;
class TimelineControl;
class TimelineDriver;
struct Instance;
struct TimelineState;
class Drawing;
class ObjectPictures;
struct LoadedMovie;
struct BitmapPixels;
}

namespace engine::script {

class MovieLoads;
class Object;
class TextFields;
class Vm;

// Script depths (what getDepth() says) sit this far below placement depths.
constexpr int kScriptDepthOffset = 16384;
// The highest depth scripts may remove clips at.
constexpr int kMaxScriptDepth = 1048575;
// The highest depth scripts may make clips at: component frameworks keep
// clips just above the removable range for good.
constexpr int kMaxMadeDepth = 2130690045;


class DisplayBinding {
public:
    explicit DisplayBinding(Vm& vm);
    ~DisplayBinding();
    DisplayBinding(const DisplayBinding&) = delete;
    DisplayBinding& operator=(const DisplayBinding&) = delete;

    void attach(timeline::TimelineDriver& driver, timeline::TimelineState& root, Object* rootObject);
    bool attached() const { return driver_ != nullptr; }
    timeline::TimelineDriver* driver() const { return driver_; }

    // Where a clip object's instance is now. 'state' and 'timeline' are null
    // for instances without a timeline of their own (shapes, text, buttons);
    // 'instance' is null for the root.
    struct Clip {
        timeline::TimelineState* state = nullptr;
        const model::Timeline* timeline = nullptr;
        timeline::Instance* instance = nullptr;
        int level = 0;
        Object* parent = nullptr;
        timeline::Depth depth = 0;
    };
    std::optional<Clip> resolve(Object* clip);
    bool isRoot(Object* clip) const { return clip && clip == rootObject_; }

    // The object of a running timeline, by its instance (null: the root).
    // An instance not on the tree yet (its first frame runs while it is
    // being made) gets an object that binds once it is placed.
    Object* objectOf(const timeline::Instance* instance);
    // The object of the instance at 'depth' of 'parent''s list.
    Object* childAt(Object* parent, timeline::Depth depth);
    bool childNamed(Object* clip, std::string_view name, Value& out);

    // The DoAction code of one frame of the clip's timeline, named by its
    // 1-based number or a label (Call runs it as a subroutine); empty when
    // the clip has no timeline or no such frame.
    std::vector<model::SharedActions> frameActions(Object* clip, std::string_view frame);

    // A control over the clip's timeline for one call; gotos on a timeline
    // that a running script is inside wait until the step ends.
    std::unique_ptr<timeline::TimelineControl> controlFor(Object* clip);

    // Takes the instance off its parent's list; the object goes dead.
    void remove(Object* clip);
    // Places 'instance' at 'depth' of the parent clip, replacing whatever is
    // there; returns its object. Its first frame waits for showFirstFrame.
    Object* insert(Object* parent, timeline::Depth depth, timeline::Instance instance);
    void showFirstFrame(Object* clip);
    // Exchanges the depths of a clip and whatever sits at 'depth'.
    bool moveToDepth(Object* clip, timeline::Depth depth);
    std::shared_ptr<const model::Character> emptyClip();

    // Classes bound to exported symbols (Object.registerClass): false when
    // no symbol is exported under that name. A null constructor unbinds.
    bool registerClass(std::string_view linkageName, Object* constructor);
    // Gives the clip of a sprite instance the prototype of the class bound
    // to its symbol, if any, before its first frame is built.
    void giveClass(Object* clip, const timeline::Instance& instance);
    void giveClass(const timeline::Instance& instance);
    // Constructs the clip of a sprite instance whose first frame is built:
    // its construct and initialize clip events (the parameters authoring
    // tools give components), then the constructor of its class, if any.
    // Once per instance, before its first frame's actions and its load event.
    void construct(Object* clip, const timeline::Instance& instance);
    // The same for an instance on a list.
    void constructPlaced(const timeline::Instance& instance);

    // The running scripts, innermost last, so gotos know which timelines
    // are being walked.
    void enter(Object* running) { running_.push_back(running); }
    void leave();
    void stepEnded();

    // Events (DisplayEvents.cpp). A clip event and its handler property go
    // to every clip on stage, children before parents and higher depths
    // first; 'handler' may be empty for events without one.
    void dispatchToAll(std::uint32_t event, std::string_view handler);
    // keyPress handlers for the key typed ('typed' as keyPressCode gives it).
    void dispatchKeyPress(int typed);
    // The pointer for clips that act as buttons (press, release, roll
    // over and out, drag over and out), and the key and pointer state that
    // Key and _xmouse read.
    void input(const timeline::ScriptInput& event);
    // Whether the hand shows: over a button-like clip that did not turn
    // useHandCursor off.
    bool pointerOverButton() const;
    bool isKeyDown(int keyCode) const;
    int lastKey() const { return lastKey_; }
    QPointF pointer() const { return pointer_; } // stage twips

    // Text fields (TextFields.cpp does the editing).
    TextFields& fields() const { return *fields_; }
    // What lies under a stage point, innermost first: the topmost text
    // field or button hit (when one is), the clips holding it, and last the
    // root, always there.
    std::vector<Object*> objectsUnder(QPointF stagePoint);
    // The topmost visible text field under a stage point, or null.
    Object* fieldAt(QPointF stagePoint);
    // The topmost clip under a stage point that acts as a button, or null.
    Object* buttonAt(QPointF stagePoint);
    // Every text field on stage, in the order they are drawn.
    std::vector<Object*> fieldObjects();
    // From an object's own space to the stage, twips.
    std::optional<QTransform> toStage(Object* clip);
    // A viewer edited a field: its bound variable takes the new text.
    void storeFieldVariable(Object* field);
    // The slash path scripts see: "/" for the root, "/a/b" below it.
    std::string slashPath(Object* clip);
    // The clip a path names from the root ("a.b", "/a/b", "_root.a"); null
    // when there is none.
    Object* clipAtPath(std::string_view path);


    // Movies loaded at run time (ClipLoading.cpp). Requests wait in
    // loads() for the next tick.
    MovieLoads& loads();
    // Replaces a clip's content by a loaded movie, which plays its first
    // frame at once; null when the clip is gone.
    Object* loadInto(Object* clip, std::shared_ptr<const model::Movie> movie, std::string url);
    // The same for a level (1 and up), made when it is not there yet.
    Object* loadLevel(int level, std::shared_ptr<const model::Movie> movie, std::string url);
    // A level's root clip (0: the root), or null when nothing is loaded there.
    Object* levelObject(int level);
    // The level number of a level's root clip (0: the root); none for others.
    std::optional<int> levelOf(Object* clip);
    // Empties a clip (a level goes away).
    void unload(Object* clip);
    // Level 0 is about to play the movie at 'url' in place of everything:
    // the root clip keeps no variable or drawing of the old one.
    void rootReplaced(std::string url);
    // The player let go of 'movie': classes bound to its symbols go.
    void movieReleased(const model::Movie& movie);
    // The data of a movie loaded into the clip arrived: its data event
    // and onData.
    void dataArrived(Object* clip);
    // The movie whose dictionary and address a clip's content comes from.
    const model::Movie& movieOf(Object* clip);
    std::string urlOf(Object* clip);
    // What _root means in a script of 'clip'.
    Object* rootFor(Object* clip);

    // Button characters as script objects: whether one is enabled, and its
    // handler for a transition (a ButtonCondition).
    bool buttonEnabled(const timeline::Instance& button) const;
    // A flag property of a button character's object (useHandCursor,
    // trackAsMenu); 'fallback' while no script set it.
    bool buttonFlag(const timeline::Instance& button, std::string_view name, bool fallback) const;
    void buttonTransition(const timeline::Instance& button, std::uint16_t condition);

    // attachBitmap: shows the pixels at 'depth' of 'clip', replacing what
    // is there, smoothed as they are scaled if 'smoothing'; what scripts
    // change in them shows from the end of the step.
    void attachBitmap(Object* clip, timeline::Depth depth, std::shared_ptr<timeline::BitmapPixels> pixels,
                      bool smoothing);

    // setMask: 'mask' (null: none) masks 'clip' and is no longer drawn.
    void setMask(Object* clip, Object* mask);

    // Draws objects into script pixels (BitmapData.draw); null until the
    // stage gives it.
    void setPictures(const timeline::ObjectPictures* pictures) { pictures_ = pictures; }
    const timeline::ObjectPictures* pictures() const { return pictures_; }

    // What the drawing methods drew on the root.
    std::shared_ptr<const timeline::Drawing>& rootDrawing() { return rootDrawing_; }
    const std::shared_ptr<const timeline::Drawing>& rootDrawing() const { return rootDrawing_; }

    // What the Stage object reports.
    StageView& stageView() { return stageView_; }
    const StageView& stageView() const { return stageView_; }

    // Mouse.hide and show: whether the movie wants the pointer hidden.
    void setPointerHidden(bool hidden) { pointerHidden_ = hidden; }
    bool pointerHidden() const { return pointerHidden_; }

    // Dragging (ClipDragging.cpp): one clip at a time follows the pointer.
    // 'limits' bounds its position in its parent's space, twips.
    void startDrag(Object* clip, bool lockCenter, std::optional<QRectF> limits);
    // Ends the drag, whatever clip it is on, and notes where it was dropped.
    void stopDrag();
    // Moves the dragged clip to the pointer: on each pointer move and after
    // each step.
    void followDrag();
    // The slash path of what the clip was last dropped on; empty if nothing.
    std::string dropTarget(Object* clip) const;

private:
    // A clip's event handlers with the version of the movie whose timeline
    // placed it: the record's layout and the handlers' rules follow that
    // movie, not the one playing (a loaded movie may be of another version).
    struct ClipActions {
        model::SharedActions bytes;
        int version = 0;
    };
    // The handlers of the clip's placement, read as its movie wrote them.
    ClipActions clipActionsOf(Object* clip, const timeline::Instance& instance);
    struct Target {
        Object* clip;
        ClipActions actions;
    };
    // 'version': that of the movie whose timeline 'state' is.
    void collect(Object* parent, const timeline::TimelineState& state, std::vector<Target>& out, int nesting,
                 int version);
    void collectAll(std::vector<Target>& out);
    // 'keyCode' picks the keyPress handlers to run.
    void runClipEvent(Object* clip, const ClipActions& actions, std::uint32_t event, int keyCode = 0);
    void callHandler(Object* clip, std::string_view handler);
    void fire(Object* clip, std::uint32_t event, std::string_view handler);
    bool hasClipEvent(const ClipActions& actions, std::uint32_t events) const;
    // A flag property of an object, own or inherited; 'fallback' while it
    // is undefined.
    bool flag(Object* o, std::string_view name, bool fallback) const;
    bool isButtonLike(Object* clip, const ClipActions& actions);
    // The constructor bound to the instance's symbol, if it takes one.
    Object* boundClass(const timeline::Instance& instance) const;
    // A button-like clip moves to the frame of its pointer state, if it has it.
    void showButtonFrame(Object* clip, std::string_view label);
    void loadsAndUnloads();
    const timeline::LoadedMovie* loadedMovieAround(Object* clip);
    void clearVariables(Object* clip);

    struct Link {
        std::uint32_t serial = 0;
        Object* parent = nullptr; // null: the root
        timeline::Depth depth = 0;
        bool bound = false;
    };
    struct DeferredGoto {
        Object* clip;
        int frame;         // -1: by label
        std::string label;
    };
    class ClipControl;
    friend class ClipControl;

    // A search of what lies under the pointer, topmost first: each object
    // it passes (with the object of the timeline holding it) is a step,
    // after which it goes on, enters the object's children, or stops.
    struct WalkStep {
        const timeline::Instance& child;
        Object* parent;
        timeline::Depth depth;
        const QTransform& toStage;
    };
    enum class WalkNext { Over, Into, Stop };
    // Walks the stage's objects topmost first, through sprites, passing over
    // objects without a character, hidden ones and masks; true when a step
    // stopped it, and then 'stoppedIn' hears each sprite entered on the way
    // there, innermost first.
    bool walkTopmostFirst(const std::function<WalkNext(const WalkStep&)>& step,
                          const std::function<void(Object*)>& stoppedIn = {});
    // 'className' names the global class whose prototype a new object
    // takes; null keeps the clip prototype.
    Object* track(std::uint32_t serial, Object* parent, timeline::Depth depth, const char* className = nullptr);
    // The class of the object a script sees for an instance that is not a
    // clip (text fields, videos); null for clips.
    static const char* classOf(const timeline::Instance& instance);
    void bindFields(Object* parent, const timeline::TimelineState& state, int nesting,
                    std::unordered_set<std::uint32_t>& fields);
    Value readPath(Object* base, std::string_view path, Object** holder, std::string* member);
    bool bindBySearch(Object* clip, std::uint32_t serial);
    bool isWalked(Object* clip) const;
    bool resolveConst(Object* clip) const;
    void forget(Object* clip);
    void runLandedActions();
    void dropDead();
    // Attached bitmaps whose pixels changed show their new pixels.
    void refreshBitmaps();

    Vm& vm_;
    timeline::TimelineDriver* driver_ = nullptr;
    timeline::TimelineState* root_ = nullptr;
    Object* rootObject_ = nullptr;
    std::unordered_map<Object*, Link> links_;
    std::unordered_map<std::uint32_t, Object*> bySerial_;
    std::vector<Object*> running_;
    std::vector<DeferredGoto> deferred_;
    std::vector<Object*> landed_; // moved now; their frame actions run after the script
    // Removed instances stay alive until the step ends: a script may still
    // be running inside one.
    std::vector<std::shared_ptr<timeline::Instance>> graveyard_;
    // Sprites that heard load, with the handlers their unload needs.
    std::unordered_map<std::uint32_t, ClipActions> loaded_;
    std::unordered_set<std::uint32_t> fieldsSeen_; // fields whose variable got their first text
    std::unordered_map<std::uint32_t, std::string> boundValues_; // what each bound field last showed
    std::unique_ptr<TextFields> fields_;
    std::unique_ptr<MovieLoads> loads_;
    bool anyLoaded_ = false; // whether any movie was loaded at run time
    std::optional<std::string> rootUrl_; // level 0's address once a load replaced its movie
    struct Drag {
        Object* clip = nullptr;
        QPointF offset; // from the pointer to the clip's origin, parent twips
        std::optional<QRectF> limits;
    };
    Object* topmostUnder(QPointF stagePoint, Object* except);
    bool pointerHidden_ = false;
    StageView stageView_;
    std::shared_ptr<const timeline::Drawing> rootDrawing_;
    const timeline::ObjectPictures* pictures_ = nullptr;
    std::optional<Drag> drag_;
    std::unordered_map<std::uint32_t, std::string> dropTargets_; // by serial
    struct BoundClass {
        Object* constructor;
        std::uint32_t afterSerial; // instances made before the binding keep their class
    };
    // A symbol: its movie (the player's own or a loaded one) and character id.
    using SymbolKey = std::pair<const model::Movie*, std::uint16_t>;
    SymbolKey symbolOf(const timeline::Instance& instance) const;
    // The class an instance gets, if its symbol has one.
    const BoundClass* classFor(const timeline::Instance& instance) const;
    std::map<SymbolKey, BoundClass> classes_;
    std::unordered_set<std::uint32_t> constructed_;      // instance serials
    // Bitmaps attached to clips, by the serial of the instance showing
    // them, with the version of the pixels it shows.
    struct ShownBitmap {
        std::shared_ptr<timeline::BitmapPixels> pixels;
        std::uint64_t version = 0;
        Object* parent = nullptr;
        timeline::Depth depth = 0;
    };
    std::unordered_map<std::uint32_t, ShownBitmap> shownBitmaps_;
    Object* hovered_ = nullptr;
    Object* pressed_ = nullptr; // the button-like clip that holds the pressed pointer
    bool pointerDown_ = false;
    std::vector<int> keysDown_;
    int lastKey_ = 0;
    QPointF pointer_;
};

} // namespace engine::script
