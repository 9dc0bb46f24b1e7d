// The writer thread and its outputs. The flows that change the speaker and
// the thread meet through one atomic word; the thread reads it once before
// each period it renders, so a change is heard at most one period late.
#pragma once

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "outputs/sound/synth.h"

namespace sound {

// Where the frames go. Used by the writer thread alone once it runs.
class Sink {
public:
    enum class Wait { ready, later, lost };
    virtual ~Sink() = default;
    virtual std::size_t periodFrames() const = 0;
    // Waits a bounded time (at most about 100 ms) for room for one period.
    virtual Wait waitForRoom() = 0;
    // False when the output is gone for good.
    virtual bool write(const std::int16_t* frames, std::size_t count) = 0;
    // After the last period: let it be heard, close.
    virtual void finish() = 0;
    // The error number of a failed write that the user must hear of (a
    // recording that lost data), else 0.
    virtual int failure() const { return 0; }
    // From another thread: a write waiting for a reader that does not read
    // gives up (and so does every later one).
    void abandon() { abandoned_.store(true, std::memory_order_release); }

protected:
    bool abandoned() const { return abandoned_.load(std::memory_order_acquire); }

private:
    std::atomic<bool> abandoned_{false};
};

// The default or a named ALSA device, opened without blocking: 48 kHz mono,
// about 40 ms of latency. Null with the reason in `error` when it cannot be
// opened.
std::unique_ptr<Sink> openAlsa(const std::string& device, std::string& error);

// A WAV file (16-bit PCM, mono, 48 kHz) filled at the pace of the real clock
// from its first period on. Its header sizes are made right after every
// period, so the file stays whole however the program ends. Null with the
// reason in `error` when it cannot be created. Opened without blocking: a
// FIFO that nobody reads is refused, and one whose reader stops holds up no
// end.
std::unique_ptr<Sink> createWav(const std::string& path, std::string& error);

// From a signal handler: the newest WAV file gets its header sizes right and
// no further data. Only async-signal-safe calls.
void freezeWavFromSignal();

class Engine {
public:
    Engine() = default;
    ~Engine();  // stops
    Engine(const Engine&) = delete;
    Engine& operator=(const Engine&) = delete;

    // Starts the writer thread on `output` (nothing without one).
    void start(std::unique_ptr<Sink> output, int volume);
    // From any flow, at any time.
    void speakerChanged(bool sounding, std::uint16_t divisor);
    // The gate closes, the fade is written, the output finished, the thread
    // joined. Idempotent. An output that takes nothing for `grace` is
    // abandoned, so the stop takes little longer than that.
    void stop(std::chrono::milliseconds grace = std::chrono::milliseconds(250));
    // The output was lost while running; the program goes on silently.
    bool lost() const { return lost_.load(std::memory_order_acquire); }
    // After stop(): the output's failure() (0: none).
    int failure() const { return failure_; }

private:
    void run(int volume);

    std::unique_ptr<Sink> output_;
    std::mutex doneMutex_;
    std::condition_variable doneCv_;
    bool done_ = false;  // the writer thread has finished the output
    int failure_ = 0;
    std::atomic<std::uint32_t> state_{0};  // bit 16: sounding; bits 0-15: divisor
    std::atomic<bool> stopping_{false};
    std::atomic<bool> lost_{false};
    std::thread thread_;
};

}  // namespace sound
