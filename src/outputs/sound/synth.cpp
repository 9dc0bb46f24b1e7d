#include "outputs/sound/synth.h"

#include <algorithm>
#include <cmath>

namespace sound {

namespace {

using platform::timer::fullDivisor;

// A smooth ramp from 0 to 1 with a flat start and end.
double fadeGain(int fade) {
    const double x = static_cast<double>(fade) / kFadeFrames;
    return x * x * (3.0 - 2.0 * x);
}

}  // namespace

Synth::Synth(int volume, int sampleRate)
    : sampleRate_(sampleRate), amplitude_(32767.0 * std::clamp(volume, 0, 100) / 100.0) {}

std::int64_t Synth::halfUnits(bool high) const {
    const std::int64_t clocks = high ? (divisor_ + 1) / 2 : divisor_ / 2;
    return clocks * sampleRate_;
}

void Synth::restart(std::uint16_t divisor) {
    divisor_ = fullDivisor(divisor);
    high_ = true;
    carry_ = 0;
    startFrame_ = frame_;
    nextEdge_ = frame_ * kTimerHz + halfUnits(true);
}

void Synth::set(bool sounding, std::uint16_t divisor) {
    if (!sounding) {
        gate_ = false;  // the wave runs on under the fade
        return;
    }
    // A gate opening on silence loads the count at once, and so does a count
    // that comes at the very moment of that opening. Any other count sets the
    // length of the half-periods after the one now running.
    const bool fresh = quiet() || (gate_ && frame_ == startFrame_);
    gate_ = true;
    if (fresh) restart(divisor);
    else divisor_ = fullDivisor(divisor);
}

void Synth::render(std::int16_t* out, std::size_t count) {
    for (std::size_t i = 0; i < count; ++i, ++frame_) {
        if (quiet()) {
            out[i] = 0;
            continue;
        }
        const std::int64_t t = frame_ * kTimerHz;
        const std::int64_t tNext = t + kTimerHz;
        double v = (high_ ? 1.0 : -1.0) + carry_;
        carry_ = 0;
        // Edges after this frame and up to the next one: each step of height h
        // at fraction f of the way is smoothed over both frames (PolyBLEP).
        while (nextEdge_ <= tNext) {
            const double f = static_cast<double>(nextEdge_ - t) / kTimerHz;
            const double halfStep = high_ ? -1.0 : 1.0;
            v += halfStep * (1.0 - f) * (1.0 - f);
            carry_ -= halfStep * f * f;
            high_ = !high_;
            nextEdge_ += halfUnits(high_);
        }
        const double sample = std::clamp(amplitude_ * fadeGain(fade_) * v, -32767.0, 32767.0);
        out[i] = static_cast<std::int16_t>(std::lround(sample));
        if (gate_) fade_ = std::min(fade_ + 1, kFadeFrames);
        else fade_ = std::max(fade_ - 1, 0);
    }
}

std::int64_t frameAtOrAfter(std::int64_t t, int sampleRate) {
    if (t <= 0) return 0;
    return (t * sampleRate + kTimerHz - 1) / kTimerHz;
}

void renderChanges(const std::vector<ToneChange>& changes, std::int64_t start, std::int64_t end,
                   const FrameSink& sink, int volume, int sampleRate) {
    Synth synth(volume, sampleRate);
    const std::int64_t first = frameAtOrAfter(start, sampleRate);
    const std::int64_t last = std::max(first, frameAtOrAfter(end, sampleRate));
    std::vector<std::int16_t> chunk(4096);

    // Renders up to (not including) frame `until`, passing on what falls inside.
    auto advance = [&](std::int64_t until) {
        until = std::min(until, last);
        while (synth.framesDone() < until) {
            const std::int64_t at = synth.framesDone();
            const std::int64_t stop = at < first ? std::min(until, first) : until;
            const auto n = static_cast<std::size_t>(std::min<std::int64_t>(stop - at, 4096));
            synth.render(chunk.data(), n);
            if (at >= first) sink(chunk.data(), n);
        }
    };
    for (const ToneChange& c : changes) {
        const std::int64_t f = frameAtOrAfter(c.time, sampleRate);
        if (f >= last) break;
        advance(f);
        synth.set(c.sounding, c.divisor);
    }
    advance(last);
}

std::vector<std::int16_t> renderChanges(const std::vector<ToneChange>& changes, std::int64_t start,
                                        std::int64_t end, int volume, int sampleRate) {
    std::vector<std::int16_t> out;
    renderChanges(
        changes, start, end, [&](const std::int16_t* frames, std::size_t n) { out.insert(out.end(), frames, frames + n); },
        volume, sampleRate);
    return out;
}

}  // namespace sound
