// The one record of program-wide state, shared by the main flow and the two
// interrupt handlers. Data only: what acts on it lives above, in screen,
// handlers, workers and control.
#pragma once

#include <array>
#include <atomic>
#include <cstdint>

#include "platform/platform.h"
#include "state/constants.h"
#include "state/threads.h"

namespace zolt {

// A field that a handler shares with the main flow: every read and every write
// is one whole access, as a byte or word store is on the PC.
template <class T>
class Shared {
public:
    constexpr Shared(T value = T{}) : value_(value) {}  // NOLINT: plain field use
    Shared(const Shared& other) : value_(other.load()) {}
    Shared& operator=(const Shared& other) {
        store(other.load());
        return *this;
    }
    Shared& operator=(T value) {
        store(value);
        return *this;
    }
    operator T() const { return load(); }  // NOLINT
    T load() const { return value_.load(std::memory_order_relaxed); }
    void store(T value) {
        value_.store(value, std::memory_order_relaxed);
        platform::noteStep();
    }

private:
    std::atomic<T> value_;
};

// A short section of the main flow that no interrupt cuts into, so that a
// handler never acts on half of what the section writes.
class InterruptsOff {
public:
    InterruptsOff() { platform::disableInterrupts(); }
    ~InterruptsOff() { platform::enableInterrupts(); }
    InterruptsOff(const InterruptsOff&) = delete;
    InterruptsOff& operator=(const InterruptsOff&) = delete;
};

struct RunState {
    platform::String headerText;
    Shared<bool> quitRequested{false};
    platform::InterruptHandler savedTimerVector = nullptr;
    platform::InterruptHandler savedKeyboardVector = nullptr;
    platform::TextFile textFile;
    Shared<std::uint16_t> tickCount{0};
    std::array<Shared<ThreadState>, kLastThread + 1> threadState{};  // [1..6] by ThreadId
    std::uint8_t textRow = 0;
    std::array<platform::String, kBufferCapacity + 1> textBuffer{};  // [1..kBufferCapacity]
    std::array<std::int32_t, kBufferCapacity + 1> squareBuffer{};   // [1..kBufferCapacity]
    Shared<std::uint16_t> textCount{0};
    Shared<std::uint16_t> squareCount{0};
    std::array<Shared<std::uint8_t>, kWorkers + 1> quantum{};  // [1..4] by quantumSlot
    Shared<std::uint8_t> currentWorker{0};
    std::uint8_t squareColumn = 0;
    std::uint8_t squareRow = 0;
    std::uint16_t musicCounter = 0;
    Shared<std::int16_t> musicPeriod{0};
    Shared<std::int16_t> headerPeriod{0};
    std::int16_t headerColumn = 0;
    std::uint16_t headerRow = 0;
    std::uint16_t headerCounter = 0;
    platform::String positionLetter;
    platform::String positionArg;
    // Round-robin only (Policy::roundRobin): the place in the draw's set of
    // the worker whose turn comes next, in the run and then in the drain.
    std::uint8_t nextInTurn = 0;
};

extern RunState runState;

// Every field as the program image holds it before start-up's first step,
// and the image's constants: the program's own unless a run changes them.
void loadRunState(const Constants& image = kAsWritten);

}  // namespace zolt
