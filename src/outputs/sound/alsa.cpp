// The ALSA output.
#include <alsa/asoundlib.h>

#include <algorithm>
#include <chrono>
#include <thread>

#include "outputs/sound/engine.h"

namespace sound {

namespace {

constexpr unsigned kLatencyUs = 40'000;
constexpr int kWaitMs = 100;

// ALSA prints its own errors on stderr, over the picture; the program says
// what matters itself.
void quietAlsa(const char*, int, const char*, int, const char*, ...) {}

class AlsaOutput final : public Sink {
public:
    AlsaOutput(snd_pcm_t* pcm, std::size_t period, std::size_t buffer)
        : pcm_(pcm), period_(period), allowanceCap_(static_cast<double>(buffer + 2 * period)), allowance_(allowanceCap_) {}
    ~AlsaOutput() override { finish(); }

    std::size_t periodFrames() const override { return period_; }

    Wait waitForRoom() override {
        snd_pcm_sframes_t avail = snd_pcm_avail_update(pcm_);
        if (avail < 0) return recover(static_cast<int>(avail)) ? Wait::later : Wait::lost;
        if (static_cast<std::size_t>(avail) >= period_) return paced();
        const int r = snd_pcm_wait(pcm_, kWaitMs);
        if (r < 0) return recover(r) ? Wait::later : Wait::lost;
        if (r == 0) return Wait::later;
        avail = snd_pcm_avail_update(pcm_);
        if (avail < 0) return recover(static_cast<int>(avail)) ? Wait::later : Wait::lost;
        if (static_cast<std::size_t>(avail) >= period_) return paced();
        // Woken without room: a moment's pause, so that a device in a strange
        // state cannot make this loop spin.
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
        return Wait::later;
    }

    bool write(const std::int16_t* frames, std::size_t count) override {
        // A few tries, then the rest of the period is dropped: the next one
        // comes soon, and a device that keeps failing must not hold the
        // thread in a loop.
        for (int tries = 0; count > 0 && tries < 3;) {
            const snd_pcm_sframes_t n = snd_pcm_writei(pcm_, frames, count);
            if (n == -EAGAIN) {
                ++tries;
                if (snd_pcm_wait(pcm_, kWaitMs) < 0) ++tries;
                continue;
            }
            if (n < 0) {
                if (!recover(static_cast<int>(n))) return false;
                ++tries;
                continue;
            }
            frames += n;
            count -= static_cast<std::size_t>(n);
            allowance_ -= static_cast<double>(n);
        }
        return true;
    }

    // Lets what is queued play out (the final fade), for at most a moment.
    void finish() override {
        if (!pcm_) return;
        if (snd_pcm_state(pcm_) == SND_PCM_STATE_PREPARED) snd_pcm_start(pcm_);
        for (int i = 0; i < 20; ++i) {
            snd_pcm_sframes_t delay = 0;
            if (snd_pcm_state(pcm_) != SND_PCM_STATE_RUNNING || snd_pcm_delay(pcm_, &delay) < 0 || delay <= 0) break;
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        }
        snd_pcm_drop(pcm_);
        snd_pcm_close(pcm_);
        pcm_ = nullptr;
    }

private:
    // A device without a clock of its own (the null device, some plugins)
    // takes frames as fast as they come; the thread then keeps to a little
    // above real time instead of spinning. Real devices, whose clocks drift
    // from the system's by far less, never notice.
    Wait paced() {
        const auto now = std::chrono::steady_clock::now();
        refill(now);
        if (allowance_ < static_cast<double>(period_)) {
            const double seconds = (static_cast<double>(period_) - allowance_) / (kPace * kSampleRate);
            std::this_thread::sleep_for(std::chrono::duration<double>(seconds));
            refill(std::chrono::steady_clock::now());
        }
        return Wait::ready;
    }
    void refill(std::chrono::steady_clock::time_point now) {
        if (last_ != std::chrono::steady_clock::time_point{})
            allowance_ = std::min(allowanceCap_, allowance_ + std::chrono::duration<double>(now - last_).count() *
                                                                  kPace * kSampleRate);
        last_ = now;
    }

    static constexpr double kPace = 1.25;

    // Underruns and suspends are mended quietly; anything else means the
    // device is gone.
    bool recover(int error) { return snd_pcm_recover(pcm_, error, 1) >= 0; }

    snd_pcm_t* pcm_;
    std::size_t period_;
    double allowanceCap_;
    double allowance_;  // frames that may go out now
    std::chrono::steady_clock::time_point last_{};
};

}  // namespace

std::unique_ptr<Sink> openAlsa(const std::string& device, std::string& error) {
    snd_lib_error_set_handler(&quietAlsa);
    snd_pcm_t* pcm = nullptr;
    int r = snd_pcm_open(&pcm, device.c_str(), SND_PCM_STREAM_PLAYBACK, SND_PCM_NONBLOCK);
    if (r < 0) {
        error = snd_strerror(r);
        return nullptr;
    }
    r = snd_pcm_set_params(pcm, SND_PCM_FORMAT_S16, SND_PCM_ACCESS_RW_INTERLEAVED, 1, kSampleRate, 1, kLatencyUs);
    snd_pcm_uframes_t buffer = 0, period = 0;
    if (r >= 0) r = snd_pcm_get_params(pcm, &buffer, &period);
    if (r >= 0 && period == 0) r = -EINVAL;
    if (r < 0) {
        error = snd_strerror(r);
        snd_pcm_close(pcm);
        return nullptr;
    }
    return std::make_unique<AlsaOutput>(pcm, period, buffer);
}

}  // namespace sound
