// The header of the WAV files the sound is recorded in: 16-bit PCM, mono,
// kSampleRate frames a second.
#pragma once

#include <cstdint>
#include <cstring>

#include "outputs/sound/synth.h"

namespace sound {

inline constexpr std::size_t kWavHeaderBytes = 44;
// The sizes are 32-bit: a file holds what fits (about 12 hours).
inline constexpr std::uint32_t kWavMaxDataBytes = 0xFFFFFFFFu - 36u - 1u;

inline void putLe16(unsigned char* p, std::uint32_t v) {
    p[0] = static_cast<unsigned char>(v);
    p[1] = static_cast<unsigned char>(v >> 8);
}
inline void putLe32(unsigned char* p, std::uint32_t v) {
    putLe16(p, v & 0xFFFF);
    putLe16(p + 2, v >> 16);
}

inline void fillWavHeader(unsigned char* h, std::uint32_t dataBytes) {
    std::memcpy(h, "RIFF", 4);
    putLe32(h + 4, 36 + dataBytes);
    std::memcpy(h + 8, "WAVEfmt ", 8);
    putLe32(h + 16, 16);               // format chunk size
    putLe16(h + 20, 1);                // PCM
    putLe16(h + 22, 1);                // mono
    putLe32(h + 24, kSampleRate);
    putLe32(h + 28, kSampleRate * 2);  // bytes a second
    putLe16(h + 32, 2);                // bytes a frame
    putLe16(h + 34, 16);               // bits a sample
    std::memcpy(h + 36, "data", 4);
    putLe32(h + 40, dataBytes);
}

}  // namespace sound
