#pragma once

#include "ButtonState.h"
#include "TimelineState.h"
#include "model/Timeline.h"

#include <QPointF>

#include <cstdint>
#include <optional>
#include <vector>

namespace engine::timeline {

class TimelineDriver;
struct Instance;

// The pointer over a movie's buttons: finds the topmost button whose hit
// area is under the pointer, moves buttons through their states as the
// pointer moves and the mouse button goes down and up, and runs the actions
// a button has for each transition against the timeline that holds it.
// Points are in stage twips.
class ButtonTracker {
public:
    // Each returns whether something a viewer sees may have changed.
    bool move(TimelineState& root, const model::Timeline& rootTimeline, TimelineDriver& driver, QPointF point);
    bool press(TimelineState& root, const model::Timeline& rootTimeline, TimelineDriver& driver, QPointF point);
    bool release(TimelineState& root, const model::Timeline& rootTimeline, TimelineDriver& driver, QPointF point);
    // After the timeline moved: buttons that came or went under a pointer
    // that stayed put change state as if it had moved.
    bool refresh(TimelineState& root, const model::Timeline& rootTimeline, TimelineDriver& driver);
    // The pointer left the movie: whatever it was over goes back to idle, or
    // to dragged off while the mouse button is held.
    bool leave(TimelineState& root, const model::Timeline& rootTimeline, TimelineDriver& driver);

    // A key typed 'typed' (as keyPressCode gives it): buttons with actions
    // for that key run them, wherever the pointer is.
    bool keyPress(TimelineState& root, const model::Timeline& rootTimeline, TimelineDriver& driver, int typed);

    // Whether a button's hit area lies under 'point', wherever the pointer is.
    bool buttonAt(const TimelineState& root, const TimelineDriver& driver, QPointF point) const
    {
        return hitTest(root, driver, point).has_value();
    }
    // Whether the pointer was over a button at the last event.
    bool overButton() const { return m_hovered.has_value(); }
    // Whether that button shows the hand (scripts may turn it off).
    bool handOverButton(TimelineState& root, const model::Timeline& rootTimeline, const TimelineDriver& driver) const;
    bool isPressed() const { return m_pressed; }

private:
    // A button found by the depths leading to it from the root.
    struct Path {
        std::vector<Depth> depths;
        std::uint16_t characterId = 0;
        friend bool operator==(const Path&, const Path&) = default;
    };
    struct Found {
        Instance* button = nullptr;
        TimelineState* holder = nullptr;
        Instance* owner = nullptr; // the sprite whose timeline is 'holder'; null for the root
        const model::Timeline* timeline = nullptr;
        int level = 0;
    };

    std::optional<Path> hitTest(const TimelineState& root, const TimelineDriver& driver, QPointF point) const;
    std::optional<Found> resolve(TimelineState& root, const model::Timeline& rootTimeline, const Path& path) const;
    static bool tracksAsMenu(const Instance& button, const TimelineDriver& driver);
    // Moves the button to 'to' and runs its actions for 'condition'; false
    // when the button is gone.
    bool transition(TimelineState& root, const model::Timeline& rootTimeline, TimelineDriver& driver,
                    const Path& path, ButtonState to, std::uint16_t condition);
    // 'point' is empty once the pointer has left the stage.
    bool track(TimelineState& root, const model::Timeline& rootTimeline, TimelineDriver& driver,
               std::optional<QPointF> point);

    std::optional<Path> m_active;  // the button out of its idle state, if any
    std::optional<Path> m_hovered; // the button under the pointer
    bool m_pressed = false;
    std::optional<QPointF> m_point; // none until the pointer first moves over the stage
};

} // namespace engine::timeline
