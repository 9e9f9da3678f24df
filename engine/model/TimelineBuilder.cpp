#include "TimelineBuilder.h"

namespace engine::model {

void TimelineBuilder::label(std::string name)
{
    // The first frame carrying a label is the one a goto finds.
    timeline_.labelToFrame.try_emplace(name, static_cast<int>(timeline_.frames.size()));
    current_.labels.push_back(std::move(name));
}

void TimelineBuilder::showFrame()
{
    timeline_.frames.push_back(std::move(current_));
    current_ = Frame{};
    ++timeline_.showFrameCount;
}

bool TimelineBuilder::finish()
{
    const bool pending = !current_.tags.empty() || !current_.labels.empty();
    if (pending || timeline_.frames.empty()) {
        timeline_.frames.push_back(std::move(current_));
        current_ = Frame{};
    }
    return pending;
}

} // namespace engine::model
