// Measuring a rendered wave: zero crossings, frequency, WAV files.
#pragma once

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <optional>
#include <string>
#include <vector>

#include "read_file.h"

namespace sound::test {

using Frames = std::vector<std::int16_t>;

// Times (in frames, interpolated) where the wave changes sign in [from, to).
inline std::vector<double> zeroCrossings(const Frames& w, std::size_t from, std::size_t to) {
    std::vector<double> out;
    int lastSign = 0;
    std::size_t lastAt = 0;
    for (std::size_t i = from; i < to && i < w.size(); ++i) {
        const int s = w[i] > 0 ? 1 : w[i] < 0 ? -1 : 0;
        if (s == 0) continue;
        if (lastSign != 0 && s != lastSign) {
            const double a = w[lastAt], b = w[i];
            out.push_back(static_cast<double>(lastAt) + (i - lastAt) * (a / (a - b)));
        }
        lastSign = s;
        lastAt = i;
    }
    return out;
}

// Frequency in Hz from the crossings in [from, to): each crossing is half a
// period. Nothing when there are fewer than three.
inline std::optional<double> frequency(const Frames& w, std::size_t from, std::size_t to, double rate) {
    const auto c = zeroCrossings(w, from, to);
    if (c.size() < 3) return std::nullopt;
    return (c.size() - 1) / 2.0 / ((c.back() - c.front()) / rate);
}

inline int peak(const Frames& w, std::size_t from, std::size_t to) {
    int p = 0;
    for (std::size_t i = from; i < to && i < w.size(); ++i) p = std::max(p, std::abs(static_cast<int>(w[i])));
    return p;
}

inline int largestJump(const Frames& w, std::size_t from, std::size_t to) {
    int j = 0;
    for (std::size_t i = std::max<std::size_t>(from, 1); i < to && i < w.size(); ++i)
        j = std::max(j, std::abs(w[i] - w[i - 1]));
    return j;
}

struct Wav {
    std::uint32_t riffSize = 0, dataSize = 0, rate = 0;
    std::uint16_t format = 0, channels = 0, bits = 0;
    std::size_t fileSize = 0;
    bool shaped = false;  // RIFF/WAVE/fmt/data where they belong
    Frames frames;        // as many whole frames as the header declares and the file has
};

inline std::uint32_t le32(const unsigned char* p) { return p[0] | p[1] << 8 | p[2] << 16 | std::uint32_t(p[3]) << 24; }
inline std::uint16_t le16(const unsigned char* p) { return static_cast<std::uint16_t>(p[0] | p[1] << 8); }

inline Wav readWav(const std::string& path) {
    const std::string bytes = testsupport::readFile(path);
    const std::vector<unsigned char> b(bytes.begin(), bytes.end());
    Wav w;
    w.fileSize = b.size();
    if (b.size() < 44) return w;
    w.shaped = std::memcmp(&b[0], "RIFF", 4) == 0 && std::memcmp(&b[8], "WAVEfmt ", 8) == 0 &&
               le32(&b[16]) == 16 && std::memcmp(&b[36], "data", 4) == 0;
    w.riffSize = le32(&b[4]);
    w.format = le16(&b[20]);
    w.channels = le16(&b[22]);
    w.rate = le32(&b[24]);
    w.bits = le16(&b[34]);
    w.dataSize = le32(&b[40]);
    const std::size_t n = std::min<std::size_t>(w.dataSize, b.size() - 44) / 2;
    for (std::size_t i = 0; i < n; ++i) w.frames.push_back(static_cast<std::int16_t>(le16(&b[44 + 2 * i])));
    return w;
}

// 16-bit PCM, mono, 48 kHz; header and file agree, but `slackBytes` of data
// may follow what the header declares (a period being written when the
// process ended).
inline void expectWholeWav(const Wav& w, std::size_t slackBytes = 0) {
    EXPECT_TRUE(w.shaped);
    EXPECT_EQ(w.format, 1);
    EXPECT_EQ(w.channels, 1);
    EXPECT_EQ(w.rate, 48000u);
    EXPECT_EQ(w.bits, 16);
    EXPECT_EQ(w.riffSize, 36 + w.dataSize);
    ASSERT_GE(w.fileSize, 44 + w.dataSize);
    EXPECT_LE(w.fileSize - 44 - w.dataSize, slackBytes);
    EXPECT_EQ(w.dataSize % 2, 0u);
}

}  // namespace sound::test
