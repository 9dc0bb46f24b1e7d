// The timer thread: calls `onTick` at every tick of the schedule until
// stopped. Sleeps between ticks on absolute deadlines.
#pragma once

#include <condition_variable>
#include <functional>
#include <mutex>
#include <thread>

namespace terminal {

class TickTimer {
public:
    TickTimer(int timeScale, std::function<void()> onTick) : scale_(timeScale), onTick_(std::move(onTick)) {}
    ~TickTimer() { stop(); }
    TickTimer(const TickTimer&) = delete;
    TickTimer& operator=(const TickTimer&) = delete;

    void start();
    void stop();  // idempotent; not from onTick

private:
    void run();

    int scale_;
    std::function<void()> onTick_;
    std::mutex m_;
    std::condition_variable cv_;
    bool stop_ = false;
    std::thread thread_;
};

}  // namespace terminal
