#pragma once

#include "ProblemLog.h"

#include <atomic>
#include <functional>
#include <mutex>
#include <string>
#include <utility>
#include <vector>

namespace engine::model {

// A part of a definition that is costly to build (shape paths, decoded
// pixels) and built on first use instead of at load. The movie is shared
// between threads as an immutable object, so the one build is guarded by
// std::call_once: any number of readers may ask at once, one builds, all see
// the same value. What the build found wrong is kept beside the value so that
// a full problem report can still be had by asking for it.
template <typename T>
class LazyValue {
public:
    using Build = std::function<T(ProblemLog&)>;

    LazyValue() = default;
    explicit LazyValue(Build build) : build_(std::move(build)) {}
    LazyValue(const LazyValue&) = delete;
    LazyValue& operator=(const LazyValue&) = delete;

    const T& get() const
    {
        std::call_once(once_, [this] {
            if (build_) {
                ProblemLog log;
                value_ = build_(log);
                problems_ = log.lines();
            }
            build_ = nullptr; // drops the source bytes the build kept
            built_.store(true, std::memory_order_release);
        });
        return value_;
    }

    // The value when it has been built already, without building it.
    const T* ifBuilt() const { return built_.load(std::memory_order_acquire) ? &value_ : nullptr; }

    // For filling in by hand before the owner is shared (made-up movies).
    T& edit()
    {
        get();
        return value_;
    }

    // Builds if that has not happened yet.
    const std::vector<std::string>& problems() const
    {
        get();
        return problems_;
    }

private:
    mutable std::once_flag once_;
    mutable Build build_;
    mutable T value_{};
    mutable std::vector<std::string> problems_;
    mutable std::atomic<bool> built_{false};
};

} // namespace engine::model
