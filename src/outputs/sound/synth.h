// The speaker's square wave as sample frames: a pure function of timed gate
// and divisor changes, the same on every machine and for every output. The
// real writer thread and the tests on the virtual-time machine use it alike.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <vector>

#include "platform/timer_clock.h"

namespace sound {

inline constexpr std::int64_t kTimerHz = platform::timer::kInputHz;
inline constexpr int kSampleRate = 48000;
inline constexpr int kDefaultVolume = 25;             // per cent of full scale
inline constexpr int kFadeFrames = kSampleRate / 250;  // 4 ms at start and stop

// The wave of timer channel 2 in mode 3 through the speaker gate:
// - levels +A and -A (A = volume per cent of full scale), silence is 0;
// - the output is high for (d+1)/2 timer clocks and low for d/2 (d = 0 means
//   65536); a new divisor takes effect at the next edge of the running wave,
//   so the phase runs on across tone changes;
// - a gate that opens on a silent speaker restarts the wave high at once;
// - every edge is band-limited (PolyBLEP over the two frames around it) and
//   the gate fades the level in and out over kFadeFrames frames, so that no
//   change clicks.
// Frame n stands for timer clock n x kTimerHz / sampleRate.
class Synth {
public:
    explicit Synth(int volume = kDefaultVolume, int sampleRate = kSampleRate);

    // The speaker's state from the next frame on.
    void set(bool sounding, std::uint16_t divisor);
    // The next `count` frames.
    void render(std::int16_t* out, std::size_t count);

    // Gate closed and faded out: every further frame is 0.
    bool quiet() const { return !gate_ && fade_ == 0; }
    std::int64_t framesDone() const { return frame_; }

private:
    void restart(std::uint16_t divisor);
    std::int64_t halfUnits(bool high) const;

    int sampleRate_;
    double amplitude_;
    // Time in units of 1 / sampleRate timer clocks: a frame is kTimerHz units,
    // a timer clock sampleRate units, so every instant is a whole number.
    std::int64_t frame_ = 0;
    std::int64_t nextEdge_ = 0;      // in units; every edge up to the next frame is done
    std::uint32_t divisor_ = 65536;  // sets each half-period's length at its start
    bool high_ = true;
    bool gate_ = false;
    std::int64_t startFrame_ = -1;   // frame of the last restart
    int fade_ = 0;                   // 0..kFadeFrames
    double carry_ = 0;               // edge correction owed to the next frame
};

// One change of the speaker at a timer clock.
struct ToneChange {
    std::int64_t time;  // timer clocks since power-on
    bool sounding;
    std::uint16_t divisor;
};

// The first frame at or after timer clock t.
std::int64_t frameAtOrAfter(std::int64_t t, int sampleRate = kSampleRate);

// The frames [frameAtOrAfter(start), frameAtOrAfter(end)) of the speaker that
// went through `changes` (in time order) from power-on, silent before the
// first. A change is heard from the first frame at or after its time; a tone
// off and a tone start on one frame make one change.
std::vector<std::int16_t> renderChanges(const std::vector<ToneChange>& changes, std::int64_t start,
                                        std::int64_t end, int volume = kDefaultVolume,
                                        int sampleRate = kSampleRate);
// The same frames handed to `sink` in pieces, for renderings too long to hold.
using FrameSink = std::function<void(const std::int16_t* frames, std::size_t count)>;
void renderChanges(const std::vector<ToneChange>& changes, std::int64_t start, std::int64_t end,
                   const FrameSink& sink, int volume = kDefaultVolume, int sampleRate = kSampleRate);

// The same from any history of events with `time`, `sounding` and `divisor`
// (the virtual-time machine's speaker history).
template <class Events>
std::vector<ToneChange> toneChanges(const Events& events) {
    std::vector<ToneChange> changes;
    changes.reserve(events.size());
    for (const auto& e : events) changes.push_back({e.time, e.sounding, e.divisor});
    return changes;
}
template <class Events>
std::vector<std::int16_t> renderHistory(const Events& events, std::int64_t start, std::int64_t end,
                                        int volume = kDefaultVolume, int sampleRate = kSampleRate) {
    return renderChanges(toneChanges(events), start, end, volume, sampleRate);
}
template <class Events>
void renderHistory(const Events& events, std::int64_t start, std::int64_t end, const FrameSink& sink,
                   int volume = kDefaultVolume, int sampleRate = kSampleRate) {
    renderChanges(toneChanges(events), start, end, sink, volume, sampleRate);
}

}  // namespace sound
