// The WAV file output.
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstring>
#include <thread>

#include "platform/write_all.h"
#include "outputs/file/file.h"
#include "outputs/sound/engine.h"
#include "outputs/sound/wav_format.h"

namespace sound {

namespace {

// 40 ms: each period costs a wake-up and two writes, which dominate the
// cost of the path; a recording does not need a shorter delay.
constexpr std::size_t kPeriodFrames = kSampleRate / 25;
// After a stall longer than this (a stopped process, a suspended machine) the
// lost time is not made up.
constexpr std::int64_t kMaxLagFrames = kSampleRate / 5;

using platform::writeAll;

// Both sizes in one write (the bytes between them do not change).
// Async-signal-safe: a local buffer and pwrite only.
void writeSizes(int fd, std::uint32_t dataBytes) {
    unsigned char h[kWavHeaderBytes];
    fillWavHeader(h, dataBytes);
    [[maybe_unused]] const ssize_t r = ::pwrite(fd, h + 4, kWavHeaderBytes - 4, 4);
}

// What a signal handler may touch: plain atomics in static storage, alive to
// the very end of the process. The newest recording registers here.
struct SignalView {
    std::atomic<int> fd{-1};
    std::atomic<std::uint32_t> dataBytes{0};
    std::atomic<bool> frozen{false};
};
SignalView signalView;
static_assert(std::atomic<int>::is_always_lock_free && std::atomic<std::uint32_t>::is_always_lock_free &&
              std::atomic<bool>::is_always_lock_free);

std::int64_t monotonicNs() {
    return std::chrono::duration_cast<std::chrono::nanoseconds>(
               std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

class WavOutput final : public Sink {
public:
    explicit WavOutput(std::unique_ptr<file::Output> file)
        : file_(std::move(file)), fd_(file_->fd()), bytes_(kPeriodFrames * 2) {
        signalView.frozen.store(false, std::memory_order_relaxed);
        signalView.dataBytes.store(0, std::memory_order_relaxed);
        signalView.fd.store(fd_, std::memory_order_release);
    }
    ~WavOutput() override { finish(); }

    std::size_t periodFrames() const override { return kPeriodFrames; }

    // A period may be written once the real clock has reached its first
    // frame, so the file keeps pace with the clock.
    Wait waitForRoom() override {
        const std::int64_t now = monotonicNs();
        if (startNs_ < 0) startNs_ = now;
        std::int64_t due = (now - startNs_) * kSampleRate / 1'000'000'000;
        if (due - frames_ > kMaxLagFrames) {
            startNs_ += (due - frames_) * 1'000'000'000 / kSampleRate;
            due = frames_;
        }
        if (frames_ <= due) return Wait::ready;
        const std::int64_t wait = startNs_ + frames_ * 1'000'000'000 / kSampleRate - now;
        if (wait > 100'000'000) {
            std::this_thread::sleep_for(std::chrono::milliseconds(100));
            return Wait::later;
        }
        std::this_thread::sleep_for(std::chrono::nanoseconds(wait));
        return Wait::ready;
    }

    bool write(const std::int16_t* frames, std::size_t count) override {
        if (fd_ < 0 || frozen()) return false;
        if (count * 2 > kWavMaxDataBytes - dataBytes_) return false;
        bytes_.resize(count * 2);
        for (std::size_t i = 0; i < count; ++i) putLe16(&bytes_[2 * i], static_cast<std::uint16_t>(frames[i]));
        if (!platform::writeAllOrGiveUp(fd_, bytes_.data(), bytes_.size(), [this] { return abandoned(); })) {
            // A reader that stopped reading is no failure of the recording.
            if (errno != EAGAIN) error_ = errno ? errno : EIO;
            return false;
        }
        frames_ += static_cast<std::int64_t>(count);
        dataBytes_ += static_cast<std::uint32_t>(count * 2);
        if (signalView.fd.load(std::memory_order_acquire) == fd_)
            signalView.dataBytes.store(dataBytes_, std::memory_order_release);
        writeSizes(fd_, dataBytes_);
        return true;
    }

    int failure() const override { return error_; }

    void finish() override {
        if (fd_ < 0) return;
        if (frozen()) {
            // A signal handler has made the sizes right and is ending the
            // process; the descriptor stays its own until then, so the file
            // is let go of without closing it.
            (void)file_.release();
            fd_ = -1;
            return;
        }
        int mine = fd_;
        signalView.fd.compare_exchange_strong(mine, -1, std::memory_order_acq_rel);
        writeSizes(fd_, dataBytes_);
        file_->close();
        fd_ = -1;
    }

private:
    bool frozen() const {
        return signalView.frozen.load(std::memory_order_acquire) &&
               signalView.fd.load(std::memory_order_acquire) == fd_;
    }

    std::unique_ptr<file::Output> file_;
    int fd_;
    std::vector<unsigned char> bytes_;
    std::int64_t startNs_ = -1;
    std::int64_t frames_ = 0;
    std::uint32_t dataBytes_ = 0;
    int error_ = 0;
};

}  // namespace

// Made beside its place with the header and renamed there at once: the file
// is a WAV from the start and grows where it is. A FIFO is written into.
std::unique_ptr<Sink> createWav(const std::string& path, std::string& error) {
    auto out = std::make_unique<file::Output>();
    file::Failure why;
    if (!out->create(path, {.fifo = true, .keepOld = false}, why)) {
        error = why.kind == file::Failure::Kind::system && why.number == ENXIO ? "it is a FIFO that nothing reads"
                : why.kind == file::Failure::Kind::notRegular                  ? "it is not a regular file or a FIFO"
                                                                               : why.text();
        return nullptr;
    }
    unsigned char h[kWavHeaderBytes];
    fillWavHeader(h, 0);
    if (!writeAll(out->fd(), h, sizeof h) || !out->commit()) {
        error = std::strerror(errno);
        return nullptr;
    }
    return std::make_unique<WavOutput>(std::move(out));
}

void freezeWavFromSignal() {
    const int fd = signalView.fd.load(std::memory_order_acquire);
    if (fd < 0) return;
    signalView.frozen.store(true, std::memory_order_release);
    writeSizes(fd, signalView.dataBytes.load(std::memory_order_acquire));
}

}  // namespace sound
