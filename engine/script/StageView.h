#pragma once

// What the Stage object reports: the view the control shows the movie in,
// and the scale mode, alignment, menu setting and drawing quality scripts
// ask for.

#include "timeline/Quality.h"

#include <QSize>

#include <string>
#include <string_view>

namespace engine::script {

class StageView {
public:
    // The control's view; true when scripts should hear onResize (the size
    // they read changed while the movie is not scaled).
    bool setControlView(QSize pixels, std::string_view controlMode);
    void setMovieSize(QSize pixels) { movie_ = pixels; }

    // What Stage.width and height read: the view without scaling, else the
    // movie's own size.
    QSize size() const;
    // The scripts' choice when they made one, else the control's.
    const std::string& scaleMode() const { return scriptMode_.empty() ? controlMode_ : scriptMode_; }
    // Names are matched ignoring case; others are ignored. A known name is
    // also a request the control follows (takeScaleRequest).
    void setScaleMode(std::string_view mode);
    // fscommand allowscale: false asks for noScale, true afterwards for the
    // mode shown before; true alone asks for nothing.
    void allowScale(bool allow);
    // The mode asked for since the last call, or empty.
    std::string takeScaleRequest();
    const std::string& align() const { return align_; }
    // Any of T, B, L, R in any order and case; read back vertical first.
    void setAlign(std::string_view align);
    bool showMenu() const { return showMenu_; }
    void setShowMenu(bool show) { showMenu_ = show; }
    timeline::Quality quality() const { return quality_; }
    void setQuality(timeline::Quality quality) { quality_ = quality; }

private:
    QSize view_;
    bool viewKnown_ = false;
    QSize movie_;
    std::string controlMode_ = "showAll";
    std::string scriptMode_;
    std::string align_;
    std::string request_;
    std::string modeBeforeNoScale_; // set while fscommand allowscale holds noScale
    bool showMenu_ = true;
    timeline::Quality quality_ = timeline::Quality::High;
};

} // namespace engine::script
