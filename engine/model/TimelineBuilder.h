#pragma once

#include "Timeline.h"

namespace engine::model {

// Collects control tags into frames as the tag list is read, closing a frame
// at every ShowFrame.
class TimelineBuilder {
public:
    explicit TimelineBuilder(Timeline& timeline) : timeline_(timeline) {}

    void add(FrameTag tag) { current_.tags.push_back(std::move(tag)); }
    Timeline& timeline() { return timeline_; }
    void addInitAction(InitAction action) { current_.initActions.push_back(std::move(action)); }
    void label(std::string name);
    void showFrame();
    // Control tags after the last ShowFrame still make a frame, and a
    // timeline always has at least one. Returns whether such a final frame
    // had to be made up.
    bool finish();

private:
    Timeline& timeline_;
    Frame current_;
};

} // namespace engine::model
