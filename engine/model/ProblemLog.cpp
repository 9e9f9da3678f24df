/*
 * Keeps distinct notes in the order first seen, with a count per note in a map, and renders each
 * as one line with its count appended when above one.
 */
#include "ProblemLog.h"

namespace engine::model {

void ProblemLog::add(const std::string& text)
{
    auto it = counts_.find(text);
    if (it != counts_.end()) {
        ++it->second;
        return;
    }
    // Once 200 distinct notes are held, new notes are only counted in dropped_. Repeats of held
    // notes are checked first, so they still count.
    if (order_.size() >= maxDistinct) {
        ++dropped_;
        return;
    }
    order_.push_back(text);
    counts_.emplace(text, 1);
}

std::vector<std::string> ProblemLog::lines() const
{
    std::vector<std::string> out;
    out.reserve(order_.size() + 1);
    for (const auto& text : order_) {
        const int count = counts_.at(text);
        out.push_back(count > 1 ? text + " (" + std::to_string(count) + " times)" : text);
    }
    if (dropped_)
        out.push_back(std::to_string(dropped_) + " further problems not listed");
    return out;
}

} // namespace engine::model
