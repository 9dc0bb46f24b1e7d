/*
 * Runs the thread that renders the speaker's latest state period by period into a sink.
 * speakerChanged() only overwrites one atomic word, so of several changes between two periods the
 * last one counts. stop() raises a flag, the thread fades out and finishes the sink, and only
 * after the join is the sink read and released.
 */
#include "outputs/sound/engine.h"

#include <vector>

namespace sound {

namespace {

// The first bit above the 16-bit divisor, so gate and divisor change together: sounding with
// 0x04A9 is 0x104A9.
constexpr std::uint32_t kSounding = 1u << 16;

}  // namespace

Engine::~Engine() { stop(); }

void Engine::start(std::unique_ptr<Sink> output, int volume) {
    // Assigning to a thread that is still joinable would end the program.
    stop();
    output_ = std::move(output);
    if (!output_) return;
    stopping_.store(false, std::memory_order_relaxed);
    lost_.store(false, std::memory_order_relaxed);
    done_ = false;
    failure_ = 0;
    thread_ = std::thread([this, volume] {
        run(volume);
        {
            std::lock_guard g(doneMutex_);
            done_ = true;
        }
        doneCv_.notify_all();
    });
}

void Engine::speakerChanged(bool sounding, std::uint16_t divisor) {
    state_.store((sounding ? kSounding : 0) | divisor, std::memory_order_release);
}

void Engine::stop(std::chrono::milliseconds grace) {
    if (thread_.joinable()) {
        stopping_.store(true, std::memory_order_release);
        {
            std::unique_lock lk(doneMutex_);
            // The predicate also covers a thread that finished before the wait began.
            if (!doneCv_.wait_for(lk, grace, [this] { return done_; })) output_->abandon();
        }
        thread_.join();
    }
    // A repeated stop() finds no output and keeps the number from the first.
    if (output_) failure_ = output_->failure();
    output_.reset();
}

void Engine::run(int volume) {
    Synth synth(volume);
    std::vector<std::int16_t> frames(output_->periodFrames());
    std::uint32_t heard = 0;  // the state the synthesizer has

    // One period of the current state; false when the output is gone.
    auto writePeriod = [&] {
        synth.render(frames.data(), frames.size());
        return output_->write(frames.data(), frames.size());
    };

    while (!stopping_.load(std::memory_order_acquire)) {
        const Sink::Wait w = output_->waitForRoom();
        // Back to the loop's test, so a stop is noticed even while there is no room.
        if (w == Sink::Wait::later) continue;
        if (w == Sink::Wait::lost) {
            lost_.store(true, std::memory_order_release);
            break;
        }
        // Read as late as possible: the change goes into the very next period.
        const std::uint32_t now = state_.load(std::memory_order_acquire);
        if (now != heard) {
            synth.set((now & kSounding) != 0, static_cast<std::uint16_t>(now & 0xFFFF));
            heard = now;
        }
        if (!writePeriod()) {
            lost_.store(true, std::memory_order_release);
            break;
        }
    }
    if (!lost_.load(std::memory_order_relaxed)) {
        // The end fades out like any tone off.
        synth.set(false, 0);
        // Only waits without room count as tries, so at about 100 ms each a stuck output costs
        // half a second; written periods are not counted.
        for (int tries = 0; !synth.quiet() && tries < 5;) {
            const Sink::Wait w = output_->waitForRoom();
            if (w == Sink::Wait::lost) break;
            if (w == Sink::Wait::later) {
                ++tries;
                continue;
            }
            if (!writePeriod()) break;
        }
    }
    // Reached after a loss too, so the sink gets closed either way.
    output_->finish();
}

}  // namespace sound
