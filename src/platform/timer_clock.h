// The PC's programmable interval timer: one input clock drives all three
// channels; channel 0 gives the timer interrupt, channel 2 the speaker.
#pragma once

#include <cstdint>

namespace platform::timer {

// The timer's input clock, in Hz.
inline constexpr std::int64_t kInputHz = 1193182;

// Channel 0's divisor as the BIOS leaves it: 65536, about 18.2 ticks a second.
inline constexpr std::int64_t kTickDivisor = 65536;

// The tone routine's dividend: its divisor for f Hz is 1234DDh / f, and
// 1234DDh is 1193181, one below the clock. Kept as the routine has it, so
// that every divisor latched into channel 2 (and so every pitch) is the PC's
// own; a pitch is worked out from its divisor with kInputHz.
inline constexpr std::uint32_t kToneDividend = 0x1234DD;
static_assert(kToneDividend == kInputHz - 1);

// A channel's 16-bit divisor as a count of clocks: 0 stands for 65536.
inline constexpr std::uint32_t fullDivisor(std::uint16_t divisor) { return divisor == 0 ? 65536u : divisor; }

// The speaker's pitch for a channel 2 divisor.
inline double speakerHz(std::uint16_t divisor) {
    return static_cast<double>(kInputHz) / fullDivisor(divisor);
}

}  // namespace platform::timer
