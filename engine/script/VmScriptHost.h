#pragma once

// The script host the stage runs frame, init, button and clip-event actions
// through. On a player, every timeline's object is its movie clip on the
// display tree; without one (tests of the host alone) each timeline gets a
// plain object that keeps its variables.

#include "ContextMenus.h"
#include "DisplayBinding.h"
#include "MediaBinding.h"
#include "Vm.h"
#include "timeline/ScriptHost.h"

#include <cstdint>
#include <unordered_map>

namespace engine::model {
struct Movie;
}

namespace engine::script {

// The movie's ScriptLimits (or their defaults) as VM limits.
VmLimits limitsOf(const model::Movie& movie);

class VmScriptHost final : public timeline::ScriptHost {
public:
    VmScriptHost(VmHost& host, io::Diagnostics& diagnostics, VmLimits limits = {});

    bool run(const timeline::ScriptCall& call, timeline::TimelineControl& control) override;
    void placed(timeline::Instance& sprite) override { display_.giveClass(sprite); }
    void built(timeline::Instance& sprite) override { display_.constructPlaced(sprite); }
    void attach(timeline::TimelineDriver& driver, timeline::TimelineState& root) override;
    void attachSounds(timeline::SoundControl& sounds) override;
    void stepEnded() override;
    std::shared_ptr<const model::Movie> takeRootMovie() override;
    void movieReleased(const model::Movie& movie) override { display_.movieReleased(movie); }
    void tickStarting() override;
    void input(const timeline::ScriptInput& event) override;
    bool pointerOverButton() const override { return display_.pointerOverButton(); }
    bool takesPressAt(QPointF stagePoint) override;
    void setFieldMetrics(const timeline::FieldMetrics* metrics) override;
    void setObjectPictures(const timeline::ObjectPictures* pictures) override { display_.setPictures(pictures); }
    bool textFocused() const override;
    std::optional<QRectF> textCaret() const override;
    bool takesTab() const override;
    void attachMedia(timeline::MediaStreams& media) override { media_.attach(media); }
    bool pointerHidden() const override { return display_.pointerHidden(); }
    std::shared_ptr<const timeline::Drawing> rootDrawing() const override
    {
        return display_.rootDrawing();
    }
    bool buttonEnabled(const timeline::Instance& button) const override { return display_.buttonEnabled(button); }
    bool buttonShowsHand(const timeline::Instance& button) const override
    {
        return display_.buttonFlag(button, "useHandCursor", true);
    }
    bool buttonTracksAsMenu(const timeline::Instance& button, bool defined) const override
    {
        return display_.buttonFlag(button, "trackAsMenu", defined);
    }
    void buttonTransition(const timeline::Instance& button, std::uint16_t condition) override
    {
        display_.buttonTransition(button, condition);
    }
    void viewChanged(int width, int height, std::string_view scaleMode) override;
    std::string takeScaleModeRequest() override;
    std::string viewAlign() const override;
    timeline::Quality quality() const override;
    void setQuality(timeline::Quality quality) override;
    timeline::ContextMenuContent contextMenuAt(QPointF stagePoint) override;
    void contextMenuChosen(int id) override { menus_.choose(id); }

    // The object standing for a timeline (null: the root).
    Object* timelineObject(const timeline::Instance* instance);
    // Level 0's /:$version, which every movie it plays reads.
    void defineVersion(Object* root);
    Vm& vm() { return vm_; }
    DisplayBinding& display() { return display_; }

private:
    void wheel(const timeline::ScriptInput& event);

    Vm vm_;
    DisplayBinding display_{vm_};
    MediaBinding media_{vm_};
    ContextMenus menus_{vm_, display_};
    // By instance serial (never reused), so a new instance at a freed address
    // does not inherit another's variables; the root has its own key.
    std::unordered_map<std::uint64_t, Object*> timelines_;
    std::size_t collectAfter_ = 1 << 14;
};

} // namespace engine::script
