// When the timer interrupt of the real machine is due. Pure: the timer thread
// gives it the clock; tests give it any clock they like.
#pragma once

#include <cstdint>

#include "platform/user_values.h"
#include "platform/timer_clock.h"

namespace terminal {

inline constexpr std::int64_t kTimerHz = platform::timer::kInputHz;
inline constexpr std::int64_t kTickDivisor = platform::timer::kTickDivisor;

// Reads the time scale for tests: unset or empty means 1; otherwise a whole
// number 1..1000 by which every tick and every delay comes sooner. Returns 0
// for anything else.
inline int parseTimeScale(const char* text) {
    if (!platform::values::given(text)) return 1;
    return static_cast<int>(platform::values::whole(text, 1, 1000).value_or(0));
}

// Tick n falls at start + n x kTickDivisor / kTimerHz s (divided by the time scale),
// computed from n itself, so rounding never adds up to drift. A tick that is
// delivered more than one period late means the process or the machine was
// stalled: the count starts again from that moment instead of catching up
// with a burst of missed ticks.
class TickSchedule {
public:
    TickSchedule(std::int64_t startNs, int timeScale) : base_(startNs), scale_(timeScale) {}

    std::int64_t deadline() const { return base_ + offsetNs(n_); }
    std::int64_t periodNs() const { return offsetNs(1); }

    // The tick due at deadline() was delivered at nowNs.
    void delivered(std::int64_t nowNs) {
        if (nowNs - deadline() > periodNs()) {
            base_ = nowNs;
            n_ = 1;
        } else {
            ++n_;
        }
    }

private:
    std::int64_t offsetNs(std::uint64_t n) const {
        const unsigned __int128 num = static_cast<unsigned __int128>(n) * kTickDivisor * 1000000000u;
        return static_cast<std::int64_t>(num / (static_cast<unsigned __int128>(kTimerHz) * scale_));
    }

    std::int64_t base_;
    std::uint64_t n_ = 1;
    int scale_;
};

}  // namespace terminal
