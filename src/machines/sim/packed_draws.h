// The scheduler's draws a run made, kept four to a byte: with every worker
// stopped a virtual day makes some 13 million of them. zolt-sim's
// --print-draws and the browser module keep them so.
#pragma once

#include <cstdint>
#include <utility>
#include <vector>

namespace sim {

class PackedDraws {
public:
    void add(std::uint8_t worker) {
        if (count_ % 4 == 0) bytes_.push_back(0);
        bytes_.back() = static_cast<std::uint8_t>(bytes_.back() | (worker & 3u) << (count_ % 4 * 2));
        ++count_;
    }
    std::uint64_t size() const { return count_; }
    // The worker of draw i (from 0) among those held; -1 for any other.
    int at(std::uint64_t i) const {
        return i < count_ && i / 4 >= given_ ? worker(bytes_[i / 4 - given_], static_cast<int>(i % 4)) : -1;
    }
    // The bytes held, draw 4k to 4k+3 in byte k (counted from the first held).
    const std::vector<std::uint8_t>& bytes() const { return bytes_; }
    // Gives the bytes held away (to a spool), when each is whole.
    std::vector<std::uint8_t> take() {
        given_ += bytes_.size();
        return std::exchange(bytes_, {});
    }
    bool whole() const { return count_ % 4 == 0; }
    static int worker(std::uint8_t byte, int k) { return byte >> (k * 2) & 3; }

private:
    std::vector<std::uint8_t> bytes_;
    std::uint64_t count_ = 0;
    std::uint64_t given_ = 0;  // bytes taken away
};

}  // namespace sim
