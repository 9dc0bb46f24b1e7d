/*
 * Calls back on its own thread at the deadlines TickSchedule gives, until stop() sets the flag and
 * wakes the wait.
 */
#include "machines/terminal/tick_timer.h"

#include <chrono>

#include "machines/terminal/tick_schedule.h"

namespace terminal {
namespace {

std::int64_t nowNs() {
    return std::chrono::duration_cast<std::chrono::nanoseconds>(std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

}  // namespace

void TickTimer::start() {
    std::lock_guard g(m_);
    if (thread_.joinable()) return;
    stop_ = false;
    thread_ = std::thread([this] { run(); });
}

void TickTimer::stop() {
    {
        std::lock_guard g(m_);
        stop_ = true;
    }
    cv_.notify_all();
    // Joined after m_ is released, because run() must take it to see stop_; a thread cannot join
    // itself.
    if (thread_.joinable() && thread_.get_id() != std::this_thread::get_id()) thread_.join();
}

void TickTimer::run() {
    TickSchedule schedule(nowNs(), scale_);
    for (;;) {
        const std::chrono::steady_clock::time_point due{std::chrono::nanoseconds(schedule.deadline())};
        {
            std::unique_lock lk(m_);
            if (cv_.wait_until(lk, due, [this] { return stop_; })) return;
        }
        // Counted before the callback, so time spent in onTick_ shows as lateness of the next
        // tick.
        schedule.delivered(nowNs());
        onTick_();
    }
}

}  // namespace terminal
