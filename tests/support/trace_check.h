// Reading a trace back as a trace viewer would, for the tests of the run
// record on both machines.
#pragma once

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <nlohmann/json.hpp>
#include <string>
#include <utility>
#include <vector>

namespace tracecheck {

// Microseconds with three decimals back to whole nanoseconds.
inline long long ns(const nlohmann::json& micros) { return std::llround(micros.get<double>() * 1000); }

// A worker's span while it was in its turn (the others are its states
// between turns).
inline bool isTurn(const nlohmann::json& e) { return e["ph"] == "X" && e.value("cat", "") == "в ходе"; }

// The turn slices, in the order of time: each ends before the next begins.
inline void expectTurnsApart(const nlohmann::json& trace) {
    std::vector<std::pair<long long, long long>> turns;
    for (const auto& e : trace["traceEvents"])
        if (isTurn(e)) turns.push_back({ns(e["ts"]), ns(e["ts"]) + ns(e["dur"])});
    EXPECT_FALSE(turns.empty());
    std::sort(turns.begin(), turns.end());
    for (std::size_t i = 1; i < turns.size(); ++i)
        ASSERT_LE(turns[i - 1].second, turns[i].first) << "turns overlap at " << turns[i].first << " ns";
}

}  // namespace tracecheck
