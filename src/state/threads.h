// The six threads and what each worker is tied to: its state row, its quantum
// slot, its buffer, its name. Every place that goes from a worker to one of
// these asks here. Plain constants only, so that the outputs can use them too.
#pragma once

#include <cstdint>

namespace zolt {

using ThreadId = std::uint8_t;
inline constexpr ThreadId kHeaderThread = 1;
inline constexpr ThreadId kMusicThread = 2;
inline constexpr ThreadId kTextProducer = 3;
inline constexpr ThreadId kTextConsumer = 4;
inline constexpr ThreadId kSquareProducer = 5;
inline constexpr ThreadId kSquareConsumer = 6;
inline constexpr ThreadId kLastThread = kSquareConsumer;

// The scheduled threads, 3 to 6.
inline constexpr ThreadId kFirstWorker = kTextProducer;
inline constexpr ThreadId kLastWorker = kSquareConsumer;
inline constexpr int kWorkers = kLastWorker - kFirstWorker + 1;

using ThreadState = std::uint8_t;
inline constexpr ThreadState kActive = 0;
inline constexpr ThreadState kWaiting = 1;
inline constexpr ThreadState kStopped = 2;

constexpr bool isWorker(ThreadId id) { return id >= kFirstWorker && id <= kLastWorker; }
constexpr bool isProducer(ThreadId id) { return id == kTextProducer || id == kSquareProducer; }

// The scheduler's draw, 0 to 3, as `currentWorker` holds it.
constexpr std::uint8_t workerIndex(ThreadId id) { return static_cast<std::uint8_t>(id - kFirstWorker); }
constexpr ThreadId workerThread(int index) { return static_cast<ThreadId>(kFirstWorker + index); }

// The worker's entry of `quantum`, 1 to 4.
constexpr int quantumSlot(ThreadId id) { return workerIndex(id) + 1; }

// The row of a thread's label in the panel "Состояния потоков".
constexpr std::uint8_t stateRow(ThreadId id) { return static_cast<std::uint8_t>(id + 2); }

// The two buffers, numbered 1 and 2 as the screen and the record number them.
inline constexpr int kBuffers = 2;
inline constexpr std::uint16_t kBufferCapacity = 13;

constexpr std::uint8_t bufferOf(ThreadId worker) { return worker <= kTextConsumer ? 1 : 2; }
// Counted from 0, for tables.
constexpr int bufferIndex(int buffer) { return buffer - 1; }

// The row of a buffer's fill field in the panel "Заполненность буферов".
constexpr std::uint8_t fillRow(int buffer) { return static_cast<std::uint8_t>(20 + buffer); }

// Names as the state and fill panels show them, in UTF-8.
inline constexpr const char* kWorkerNames[kWorkers] = {"Производитель 1", "Потребитель 1", "Производитель 2",
                                                       "Потребитель 2"};
inline constexpr const char* kBufferNames[kBuffers] = {"Буфер 1", "Буфер 2"};

constexpr const char* workerName(ThreadId id) { return kWorkerNames[workerIndex(id)]; }
constexpr const char* bufferName(int buffer) { return kBufferNames[bufferIndex(buffer)]; }

}  // namespace zolt
