// Work shared among processes, for the replays of the solver's search and of
// a class's grading: each replay is a run of the virtual-time machine, whose
// state is the process's own, so that they run side by side only as
// processes.
#pragma once

#include <cstddef>
#include <functional>
#include <string_view>

namespace sim {

// As many as the CPUs this process may run on, up to 8.
int processes();

// Runs `work(k, fd)` in each of `n` child processes (k from 0), each handing
// what it found to the parent through `fd`; the parent is given each piece
// read from process k as it comes, `got(k, bytes)`, reading every pipe as it
// fills so that no process waits on a full one. False when a process could
// not be made, failed (`work` false) or did not finish: the caller then does
// the work itself.
bool shareAmong(std::size_t n, const std::function<bool(std::size_t k, int fd)>& work,
                const std::function<void(std::size_t k, std::string_view bytes)>& got);

// Every byte of `bytes` to `fd`, or false.
bool writeAll(int fd, std::string_view bytes);

}  // namespace sim
