/*
 * Delivers emulated interrupts, using a mutex as the interrupt flag. A timer tick or scan-code
 * byte goes through deliver(), which runs the machine's handler under the flag and then wakes
 * waitForInterrupt(). Per-thread state lets disableInterrupts() nest and makes it do nothing
 * inside a handler, whose thread already holds the lock.
 */
#include "machines/terminal/interrupts.h"

#include <chrono>
#include <condition_variable>
#include <mutex>
#include <thread>

#include "platform/pc_model.h"
#include "platform/platform.h"
#include "machines/terminal/display.h"
#include "machines/terminal/settings.h"
#include "machines/terminal/tick_timer.h"

namespace terminal::irq {
namespace {

// The interrupt flag.
std::mutex flag;
// Woken after every delivered interrupt; taken without the flag.
std::mutex waitMutex;
std::condition_variable waitCv;
TickTimer* timer = nullptr;  // set by startTimer(), read by stopTimer()

thread_local int depth = 0;           // disableInterrupts() nesting on this flow
thread_local bool inHandler = false;  // a delivering thread already holds the flag

template <typename Handler>
void deliver(Handler handler) {
    {
        std::lock_guard g(flag);
        inHandler = true;
        handler();
        inHandler = false;
    }
    { std::lock_guard g(waitMutex); }
    // Having passed through waitMutex, this cannot fall between a waiter's test of the count and
    // its sleep, so no wake-up is lost.
    waitCv.notify_all();
}

}  // namespace

void startTimer(int timeScale) {
    static TickTimer ticks(timeScale, [] {
        deliver([] { platform::machine::deliverTimerTick(); });
        display::noticeChanges();
    });
    timer = &ticks;
    ticks.start();
}

void stopTimer() {
    if (timer) timer->stop();
}

void deliverKeyboardByte(std::uint8_t b) {
    deliver([b] { platform::machine::deliverKeyboardByte(b); });
}

void releaseHeld() {
    // Drops every nesting level at once; depth is per thread, so only the holder unlocks.
    if (depth > 0) {
        depth = 0;
        flag.unlock();
    }
}

}  // namespace terminal::irq

namespace platform {

namespace irq = terminal::irq;

void disableInterrupts() {
    if (irq::inHandler) return;
    if (irq::depth++ == 0) irq::flag.lock();
}

void enableInterrupts() {
    if (irq::inHandler || irq::depth == 0) return;
    // After two disables, the first enable leaves depth 1 and the flag held.
    if (--irq::depth == 0) irq::flag.unlock();
}

void delay(std::uint16_t milliseconds) {
    machine::noteActivity();
    terminal::display::noticeChanges();
    // At scale 10, 55 ms becomes a sleep of 5500 microseconds.
    std::this_thread::sleep_for(std::chrono::microseconds(milliseconds * 1000LL / terminal::settings().timeScale));
}

void waitForInterrupt() {
    // Read first, so that a change during noticeChanges() ends the wait at once.
    const std::uint32_t before = activityCount();
    terminal::display::noticeChanges();
    std::unique_lock lk(irq::waitMutex);
    irq::waitCv.wait(lk, [&] { return activityCount() != before; });
}

}  // namespace platform
