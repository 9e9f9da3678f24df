#pragma once

// How much of each side of a sound goes to each side of the output, as
// factors: a script's sound transform (percent) turned into the matrix the
// mixer multiplies by.

#include "timeline/SoundControl.h"

namespace engine::audio {

struct SoundGains {
    float ll = 1; // left to left
    float lr = 0; // right to left
    float rl = 0; // left to right
    float rr = 1; // right to right

    static SoundGains of(const timeline::SoundTransform& t)
    {
        const double v = t.volume / 100.0 / 100.0;
        return {float(t.ll * v), float(t.lr * v), float(t.rl * v), float(t.rr * v)};
    }
    // These gains heard through 'outer' (outer applied last).
    SoundGains through(const SoundGains& outer) const
    {
        return {outer.ll * ll + outer.lr * rl, outer.ll * lr + outer.lr * rr, outer.rl * ll + outer.rr * rl,
                outer.rl * lr + outer.rr * rr};
    }
    // Adds the frame (left, right) to 'out' through these gains.
    void add(float left, float right, float* out) const
    {
        out[0] += ll * left + lr * right;
        out[1] += rl * left + rr * right;
    }
};

} // namespace engine::audio
