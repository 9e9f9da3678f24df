/*
 * Tracks the pointer and mouse button against the buttons on stage and runs their transition and
 * key actions. A hit test walks the display lists from the topmost depth down, entering sprites,
 * and records the depths down to the first button hit as a Path. Paths are kept in m_active and
 * m_hovered instead of pointers, because actions may change the stage. Each later use goes back
 * through resolve, which fails once the button is gone or replaced. track compares the hovered
 * path with the active one and calls transition, which sets the state, plays the sound, runs the
 * actions and tells the script host. press and release wrap track.
 */
#include "ButtonTracker.h"

#include "Instance.h"
#include "TimelineDriver.h"
#include "model/Button.h"
#include "model/EditText.h"
#include "model/Shape.h"
#include "model/Sprite.h"
#include "model/Text.h"

#include <algorithm>
#include <variant>

namespace engine::timeline {
namespace {

// Hit areas made of sprites are followed this deep, no further.
constexpr int MaxHitNesting = 8;

// Declared ahead because it and hitsSprite call each other.
bool hitsCharacter(const model::Movie& movie, std::uint16_t id, QPointF local, int nesting);

// A sprite in a hit area counts with what its first frame places.
bool hitsSprite(const model::Movie& movie, const model::Sprite& sprite, QPointF local, int nesting)
{
    // A sprite with no frames misses. nesting counts the sprite levels entered below the button
    // record, so at most eight levels are looked into.
    if (sprite.timeline.frames.empty() || nesting >= MaxHitNesting)
        return false;
    for (const model::FrameTag& tag : sprite.timeline.frames.front().tags) {
        const auto* place = std::get_if<model::PlaceObject>(&tag);
        // Tags that only move an existing object carry no character, and mask layers (clipDepth)
        // are not part of the hit area.
        if (!place || !place->characterId || place->clipDepth)
            continue;
        bool invertible = false;
        // A missing matrix means identity. A matrix that cannot be inverted, such as scale 0,
        // cannot map the point back, so that object is skipped.
        const QTransform inverse = place->matrix.value_or(QTransform()).inverted(&invertible);
        if (invertible && hitsCharacter(movie, *place->characterId, inverse.map(local), nesting + 1))
            return true;
    }
    return false;
}

bool hitsCharacter(const model::Movie& movie, std::uint16_t id, QPointF local, int nesting)
{
    if (const auto* shape = movie.character<model::Shape>(id)) {
        // The bounds reject most points before any path test.
        if (!shape->bounds.contains(local))
            return false;
        bool hasFills = false;
        for (const model::ShapeLayer& layer : shape->layers()) {
            for (const model::FillPath& fill : layer.fills) {
                hasFills = true;
                if (fill.path.contains(local))
                    return true;
            }
        }
        // Outlines alone are hit anywhere inside their bounds.
        return !hasFills;
    }
    // Static and edit text are hit anywhere in their bounds rectangle, not by glyph outline.
    if (const auto* text = movie.character<model::Text>(id))
        return text->bounds.contains(local);
    if (const auto* field = movie.character<model::EditText>(id))
        return field->bounds.contains(local);
    if (const auto* sprite = movie.character<model::Sprite>(id))
        return hitsSprite(movie, *sprite, local, nesting);
    // Any other character kind never counts as hit.
    return false;
}

bool hitsButton(const model::Movie& movie, const model::Button& button, const QTransform& toStage, QPointF point)
{
    for (const model::ButtonRecord& record : button.records) {
        // Only records flagged for the hit-test state form the hit area; the others are only
        // shown.
        if (!(record.states & model::ButtonHitTest))
            continue;
        bool invertible = false;
        // The record's matrix applies inside the button's stage transform. Inverting the product
        // maps the stage point into the record character's own coordinates.
        const QTransform inverse = (record.placement.matrix * toStage).inverted(&invertible);
        if (invertible && hitsCharacter(movie, record.characterId, inverse.map(point), 0))
            return true;
    }
    return false;
}

// Depths from the list down to the topmost button hit, innermost last.
bool findHit(const model::Movie& movie, const ScriptHost* scripts, const DisplayList& list, const QTransform& toStage,
             QPointF point, int nesting, std::vector<Depth>& depths, std::uint16_t& characterId)
{
    // Display lists nested more than 64 deep are not searched.
    if (nesting > 64)
        return false;
    // The list is kept in rising depth order, so walking from the end tries the topmost object
    // first, and the first hit wins.
    for (std::size_t i = list.size(); i-- > 0;) {
        const Instance& instance = list.instanceAt(i);
        // Empty slots, masks and hidden instances never take the pointer, and nothing inside a
        // hidden sprite does either.
        if (!instance.character || instance.placement.clipDepth || instance.runtime.hidden)
            continue;
        const QTransform instanceToStage = instance.placement.matrix * toStage;
        if (instance.isButton()) {
            const auto* button = static_cast<const model::Button*>(instance.character.get());
            // With no script host every button counts as enabled. A disabled button is passed
            // over, so a button below it can still be hit.
            if ((!scripts || scripts->buttonEnabled(instance)) && hitsButton(movie, *button, instanceToStage, point)) {
                depths.push_back(list.depthAt(i));
                characterId = instance.characterId;
                return true;
            }
        } else if (instance.isSprite()) {
            // The sprite's depth goes on the path before descending. If nothing inside it is hit,
            // it is popped so the path stays correct for the next sibling.
            depths.push_back(list.depthAt(i));
            if (findHit(movie, scripts, instance.nested.displayList, instanceToStage, point, nesting + 1, depths,
                        characterId))
                return true;
            depths.pop_back();
        }
    }
    return false;
}

// Null when the instance's character is not a Button definition.
const model::Button* definitionOf(const Instance& instance)
{
    return dynamic_cast<const model::Button*>(instance.character.get());
}

bool waitsFor(const Instance& instance, int typed)
{
    const model::Button* button = definitionOf(instance);
    // Only actions for that key that carry code count.
    return button && std::any_of(button->actions.begin(), button->actions.end(),
                                 [typed](const model::ButtonAction& a) { return a.keyCode == typed && a.code; });
}

// The depths down to every button on stage with actions for the key.
void collectKeyed(const DisplayList& list, int typed, int nesting, std::vector<Depth>& depths,
                  std::vector<std::pair<std::vector<Depth>, std::uint16_t>>& out)
{
    if (nesting > 64)
        return;
    // Walks bottom to top, so keyPress runs the actions of lower buttons first.
    for (std::size_t i = 0; i < list.size(); ++i) {
        const Instance& instance = list.instanceAt(i);
        if (!instance.character || instance.placement.clipDepth)
            continue;
        // The depth is pushed for every instance and popped after, so 'depths' always holds the
        // path to the current instance.
        depths.push_back(list.depthAt(i));
        if (instance.isButton() && waitsFor(instance, typed))
            out.emplace_back(depths, instance.characterId);
        else if (instance.isSprite())
            collectKeyed(instance.nested.displayList, typed, nesting + 1, depths, out);
        depths.pop_back();
    }
}

} // namespace

// The root list is already in stage space, so the walk starts from the identity transform.
std::optional<ButtonTracker::Path> ButtonTracker::hitTest(const TimelineState& root, const TimelineDriver& driver,
                                                          QPointF point) const
{
    Path path;
    if (findHit(driver.movie(), driver.hosts().scripts, root.displayList, QTransform(), point, 0, path.depths,
                path.characterId))
        return path;
    return std::nullopt;
}

// Walks the path depth by depth. findMutable gives each instance its own copy when it is shared,
// so state written through the result stays in this stage. It fails if a depth is empty, a middle
// step is not a sprite, or the last step is not a button with the same character id. The id check
// keeps a different button placed at the same depth from being taken for the old one. An empty
// path also fails.
std::optional<ButtonTracker::Found> ButtonTracker::resolve(TimelineState& root, const model::Timeline& rootTimeline,
                                                           const Path& path) const
{
    Found found;
    found.holder = &root;
    found.timeline = &rootTimeline;
    for (std::size_t i = 0; i < path.depths.size(); ++i) {
        Instance* instance = found.holder->displayList.findMutable(path.depths[i]);
        if (!instance)
            return std::nullopt;
        if (i + 1 == path.depths.size()) {
            if (!instance->isButton() || instance->characterId != path.characterId)
                return std::nullopt;
            found.button = instance;
            return found;
        }
        if (!instance->isSprite())
            return std::nullopt;
        // The timeline and level of the innermost sprite are what the button's actions run
        // against.
        found.timeline = &static_cast<const model::Sprite*>(instance->character.get())->timeline;
        found.holder = &instance->nested;
        found.owner = instance;
        ++found.level;
    }
    return std::nullopt;
}

bool ButtonTracker::handOverButton(TimelineState& root, const model::Timeline& rootTimeline,
                                   const TimelineDriver& driver) const
{
    // Off any button there is no hand. With no script host every button shows it.
    if (!m_hovered)
        return false;
    const ScriptHost* scripts = driver.hosts().scripts;
    if (!scripts)
        return true;
    const std::optional<Found> found = resolve(root, rootTimeline, *m_hovered);
    return found && scripts->buttonShowsHand(*found->button);
}

bool ButtonTracker::tracksAsMenu(const Instance& button, const TimelineDriver& driver)
{
    const model::Button* definition = definitionOf(button);
    const bool defined = definition && definition->trackAsMenu;
    const ScriptHost* scripts = driver.hosts().scripts;
    // The script host gets the definition's flag and has the final say.
    return scripts ? scripts->buttonTracksAsMenu(button, defined) : defined;
}

namespace {

// DefineButtonSound keeps one sound for each of these four transitions.
int soundSlot(std::uint16_t condition)
{
    // Other conditions have no sound, for example OverDownToOutDown, which gives -1.
    switch (condition) {
    case model::OverUpToIdle: return 0;
    case model::IdleToOverUp: return 1;
    case model::OverUpToOverDown: return 2;
    case model::OverDownToOverUp: return 3;
    default: return -1;
    }
}

void playButtonSound(const Instance& button, const TimelineDriver& driver, std::uint16_t condition)
{
    FrameEventSink* sink = driver.liveEvents();
    const auto* definition = dynamic_cast<const model::Button*>(button.character.get());
    const int slot = soundSlot(condition);
    // Silent when there is no live sink, the character is not a button, the condition has no slot,
    // or the slot is empty.
    if (sink && definition && slot >= 0 && definition->sounds[std::size_t(slot)])
        sink->buttonSound(driver.movieOf(definition), *definition->sounds[std::size_t(slot)]);
}

} // namespace

bool ButtonTracker::transition(TimelineState& root, const model::Timeline& rootTimeline, TimelineDriver& driver,
                               const Path& path, ButtonState to, std::uint16_t condition)
{
    // The button may have gone since its path was taken, for example after a jump.
    std::optional<Found> found = resolve(root, rootTimeline, path);
    if (!found)
        return false;
    driver.beginStep(root);
    found->button->buttonState = to;
    driver.showButtonState(*found->button, found->level);
    playButtonSound(*found->button, driver, condition);

    // The actions may jump away from the frame that holds the button; the
    // definition is kept alive here for as long as they run.
    const std::shared_ptr<const model::Character> keep = found->button->character;
    const model::Button* button = definitionOf(*found->button);
    // In ActionScript 3 movies no action code runs here. The state and sound still change, and the
    // transition still counts.
    if (!button || driver.movie().actionScript3)
        return true;
    for (const model::ButtonAction& action : button->actions) {
        // 'conditions' is a bit mask. An action runs for every condition whose bit it has, so one
        // action can answer both roll-over and release.
        if (!(action.conditions & condition) || !action.code)
            continue;
        if (driver.runActions(*found->holder, *found->timeline, *action.code, found->level, found->owner,
                              ScriptSource::Button))
            driver.runFrameActions(*found->holder, *found->timeline, found->level, found->owner);
    }
    // The actions may have removed it.
    if (ScriptHost* scripts = driver.hosts().scripts)
        if (std::optional<Found> still = resolve(root, rootTimeline, path))
            scripts->buttonTransition(*still->button, condition);
    return true;
}

bool ButtonTracker::keyPress(TimelineState& root, const model::Timeline& rootTimeline, TimelineDriver& driver,
                             int typed)
{
    // 0 means no key, and ActionScript 3 movies run no button key actions here.
    if (typed == 0 || driver.movie().actionScript3)
        return false;
    // Found before any runs: the actions may change what is on stage.
    std::vector<std::pair<std::vector<Depth>, std::uint16_t>> keyed;
    std::vector<Depth> depths;
    collectKeyed(root.displayList, typed, 0, depths, keyed);
    bool ran = false;
    // Each button found is resolved again before its actions run, because an earlier button's
    // actions may have changed the stage. Paths that no longer resolve are skipped.
    for (const auto& [at, characterId] : keyed) {
        const Path path{at, characterId};
        std::optional<Found> found = resolve(root, rootTimeline, path);
        if (!found)
            continue;
        // Kept alive while its actions run, even if they remove the button.
        const std::shared_ptr<const model::Character> keep = found->button->character;
        // The actions are read through 'keep', so the list outlives the instance if an action
        // replaces or removes it.
        const auto& actions = static_cast<const model::Button&>(*keep).actions;
        for (const model::ButtonAction& action : actions) {
            // The button is resolved again before each action, because an earlier action may have
            // removed it. 'found' is reassigned here.
            if (action.keyCode != typed || !action.code || !(found = resolve(root, rootTimeline, path)))
                continue;
            driver.beginStep(root);
            if (driver.runActions(*found->holder, *found->timeline, *action.code, found->level, found->owner,
                                  ScriptSource::Button))
                driver.runFrameActions(*found->holder, *found->timeline, found->level, found->owner);
            ran = true;
        }
    }
    return ran;
}

bool ButtonTracker::track(TimelineState& root, const model::Timeline& rootTimeline, TimelineDriver& driver,
                          std::optional<QPointF> point)
{
    // Kept so refresh can test the same point again after the timeline moves.
    m_point = point;
    m_hovered = point ? hitTest(root, driver, *point) : std::nullopt;
    bool changed = false;
    std::optional<Found> active = m_active ? resolve(root, rootTimeline, *m_active) : std::nullopt;
    // A button that left the display list, or came back afresh after a
    // goto, starts over from idle.
    if (m_active && (!active || active->button->buttonState == ButtonState::Idle)) {
        m_active.reset();
        active.reset();
    }

    // With the mouse up, a button stays active only while hovered. Moving straight from A to B
    // sends A from OverUp to Idle, then B from Idle to OverUp, in one call.
    if (!m_pressed) {
        // Paths compare by depths and character id, so the same button reached by the same path
        // counts as equal.
        if (active && m_active != m_hovered) {
            changed |= transition(root, rootTimeline, driver, *m_active, ButtonState::Idle, model::OverUpToIdle);
            m_active.reset();
        }
        if (m_hovered && !m_active) {
            m_active = m_hovered;
            changed |= transition(root, rootTimeline, driver, *m_active, ButtonState::OverUp, model::IdleToOverUp);
        }
        return changed;
    }

    if (active) {
        const ButtonState state = active->button->buttonState;
        const bool menu = tracksAsMenu(*active->button, driver);
        // A button tracked as a menu lets go when the pressed pointer leaves. A push button keeps
        // it in OutDown and can come back to OverDown.
        if (state == ButtonState::OverDown && m_hovered != m_active) {
            if (menu) {
                changed |= transition(root, rootTimeline, driver, *m_active, ButtonState::Idle, model::OverDownToIdle);
                m_active.reset();
            } else {
                changed |= transition(root, rootTimeline, driver, *m_active, ButtonState::OutDown,
                                      model::OverDownToOutDown);
            }
        } else if (state == ButtonState::OutDown && m_hovered == m_active) {
            changed |= transition(root, rootTimeline, driver, *m_active, ButtonState::OverDown, model::OutDownToOverDown);
        }
    }
    // A menu button takes the pressed mouse as it enters.
    if (!m_active && m_hovered) {
        if (std::optional<Found> entered = resolve(root, rootTimeline, *m_hovered)) {
            if (tracksAsMenu(*entered->button, driver)) {
                m_active = m_hovered;
                changed |= transition(root, rootTimeline, driver, *m_active, ButtonState::OverDown,
                                      model::IdleToOverDown);
            }
        }
    }
    return changed;
}

bool ButtonTracker::move(TimelineState& root, const model::Timeline& rootTimeline, TimelineDriver& driver,
                         QPointF point)
{
    return track(root, rootTimeline, driver, point);
}

bool ButtonTracker::press(TimelineState& root, const model::Timeline& rootTimeline, TimelineDriver& driver,
                          QPointF point)
{
    // track runs first so hover and active are current. A second press while held only tracks.
    bool changed = track(root, rootTimeline, driver, point);
    if (m_pressed)
        return changed;
    m_pressed = true;
    // A press over nothing still marks the mouse as down, so a menu button entered later takes it.
    if (!m_active)
        return changed;
    std::optional<Found> active = resolve(root, rootTimeline, *m_active);
    // Only a hovered, unpressed button goes down. A menu button taken while the mouse is held is
    // already OverDown.
    if (active && active->button->buttonState == ButtonState::OverUp)
        changed |= transition(root, rootTimeline, driver, *m_active, ButtonState::OverDown, model::OverUpToOverDown);
    return changed;
}

bool ButtonTracker::release(TimelineState& root, const model::Timeline& rootTimeline, TimelineDriver& driver,
                            QPointF point)
{
    bool changed = track(root, rootTimeline, driver, point);
    if (!m_pressed)
        return changed;
    m_pressed = false;
    if (m_active) {
        std::optional<Found> active = resolve(root, rootTimeline, *m_active);
        const ButtonState state = active ? active->button->buttonState : ButtonState::Idle;
        // Copied because m_active is reset before the OutDown transition, and transition takes the
        // path by reference.
        const Path path = *m_active;
        // Releasing over the pressed button sends it back to OverUp and keeps it active. Releasing
        // after dragging off sends it to Idle.
        if (state == ButtonState::OverDown) {
            changed |= transition(root, rootTimeline, driver, path, ButtonState::OverUp, model::OverDownToOverUp);
        } else if (state == ButtonState::OutDown) {
            m_active.reset();
            changed |= transition(root, rootTimeline, driver, path, ButtonState::Idle, model::OutDownToIdle);
        }
    }
    // The release may have jumped to a frame with other buttons under the pointer.
    return track(root, rootTimeline, driver, point) || changed;
}

bool ButtonTracker::refresh(TimelineState& root, const model::Timeline& rootTimeline, TimelineDriver& driver)
{
    // Before the pointer has ever been over the stage there is nothing to test.
    return m_point && track(root, rootTimeline, driver, m_point);
}

bool ButtonTracker::leave(TimelineState& root, const model::Timeline& rootTimeline, TimelineDriver& driver)
{
    // With no point nothing is hovered. An unpressed active button goes idle. A pressed push
    // button goes to OutDown, and a menu button goes idle.
    return track(root, rootTimeline, driver, std::nullopt);
}

} // namespace engine::timeline
