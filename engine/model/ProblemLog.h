#pragma once

#include <cstddef>
#include <string>
#include <unordered_map>
#include <vector>

namespace engine::model {

// What a forgiving reader passed over. The same note repeated (an unknown tag
// in every frame) is kept once with a count, and the list is capped so that
// hostile input cannot grow it without bound.
class ProblemLog {
public:
    void add(const std::string& text);
    std::vector<std::string> lines() const;

private:
    static constexpr std::size_t maxDistinct = 200;
    std::vector<std::string> order_;
    std::unordered_map<std::string, int> counts_;
    std::size_t dropped_ = 0;
};

} // namespace engine::model
