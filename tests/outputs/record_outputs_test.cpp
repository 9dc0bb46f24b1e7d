// The outputs of the run record: the trace (read back as JSON), the chart and
// the statistics, and zolt-sim's options for them.
#include <gtest/gtest.h>

#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <csignal>
#include <filesystem>
#include <fstream>
#include <map>
#include <nlohmann/json.hpp>
#include <sstream>
#include <string>
#include <tuple>
#include <vector>

#include "platform/record.h"
#include "outputs/record/chart.h"
#include "machines/sim/outputs.h"
#include "outputs/record/text.h"
#include "outputs/record/trace_file.h"
#include "sim_fixture.h"
#include "read_file.h"
#include "run_sim.h"
#include "trace_check.h"

namespace zolt::test {
namespace {

namespace rec = platform::events;
using nlohmann::json;
using tracecheck::ns;
using testsupport::readFile;
// Text file handed to the simulated program as its second argument. The directory comes from a
// build macro and joins the name as adjacent string literals.
const std::string kSample = ZOLT_SAMPLES_DIR "/threads.txt";
// The index w ties three views together: the worker's trace track has tid w + 3, and its row in
// the chart and in both statistics tables starts with this exact name.
const char* const kWorkers[4] = {"Производитель 1", "Потребитель 1", "Производитель 2", "Потребитель 2"};

// What one recorded run leaves behind, so that a test can compare the screen, the trace and the
// printed figures with each other.
struct Recorded {
    sim::Outcome outcome;
    json trace;
    std::string text;  // the chart, then the statistics
    // Fill fields of both buffers on the screen at probe times.
    std::vector<std::pair<long long, std::array<std::string, 2>>> fills;
};

// Runs the sample program with the recorder on and hands back all its outputs. Keys and `until`
// are in simulated seconds. The trace goes through a temporary file and is parsed from there, so
// the tests see what was really written. Failures are reported with EXPECT because the ASSERT
// macros need a function returning void.
Recorded recordRun(const std::vector<std::pair<double, std::uint8_t>>& keys, double until, bool chart = true,
                   bool stats = true) {
    Recorded r;
    sim::Options options;
    options.until = sim::fromSeconds(until);
    for (const auto& [t, code] : keys) sim::pressKey(options, t, code);
    // Probes fall at 6.5, 19.5, 32.5 s and so on. A run that takes Esc at 7000 s still gets 538 of
    // them by then, which is what the tests' lower bound of 500 relies on.
    for (double s = 6.5; s < until; s += 13)
        options.probes.push_back({sim::fromSeconds(s), [&r] {
                                      // The lambda holds r by reference. That works because the
                                      // probes fire inside runProgram, while r is still a live
                                      // local.
                                      r.fills.push_back({rec::now(), {rowText(21, 54, 62), rowText(22, 54, 62)}});
                                  }});
    sim::Outputs outputs;
    const std::string tracePath = writeTempFile("run.json", "");
    outputs.setTrace(tracePath);
    if (chart) outputs.setChart();
    if (stats) outputs.setStats();
    std::string error;
    // prepare gets a copy, while runProgram below is given the original options, so changes made
    // to the copy do not reach the run.
    sim::Options prepared = options;
    outputs.prepare(prepared);
    // The recorder is a global pointer into the local `outputs`. It has to be set before the run
    // and cleared after it, or a later run in this process would record into a destroyed object.
    rec::recorder = outputs.recorder();
    r.outcome = runProgram({"a", kSample}, options);
    rec::recorder = nullptr;
    // write also fills r.text with the chart and the statistics. commit is skipped when write
    // fails, and `error` then tells the cause.
    EXPECT_TRUE(outputs.write(r.outcome, r.text, error) && outputs.commit(error)) << error;
    outputs.settle();
    r.trace = json::parse(readFile(tracePath));
    return r;
}

// The turn slices.
std::vector<json> slicesOf(const json& trace) {
    // Keeps the order of the events in the file, so back() is the turn written last.
    std::vector<json> out;
    for (const json& e : trace["traceEvents"])
        if (tracecheck::isTurn(e)) out.push_back(e);
    return out;
}

// A worker's row of the statistics' first table: its turns, its items, its
// turns that ran out with nothing moved, that waited and that were stopped.
std::vector<int> statsRow(const std::string& text, const std::string& worker) {
    const auto at = text.find("\n" + worker, text.find("Ходы"));
    if (at == std::string::npos) return {};
    std::istringstream row(text.substr(at + 1 + worker.size(), text.find('\n', at + 1) - at - 1 - worker.size()));
    std::vector<int> cells;
    for (int n; row >> n;) cells.push_back(n);
    return cells;
}

// The turns of a worker in the statistics' first table.
int statsTurns(const std::string& text, const std::string& worker) {
    const std::vector<int> row = statsRow(text, worker);
    return row.empty() ? -1 : row[0];
}

// Quantum of consumer 1 down to 0 at 100 s and back up at 1000 s; producer 1
// stopped and restarted; Esc at 7000 s.
std::vector<std::pair<double, std::uint8_t>> busyKeys() {
    // 30 + 30 + 2 + 1 = 63 presses. Each burst takes 5.8 s, the first running from 100 to 105.8 s.
    std::vector<std::pair<double, std::uint8_t>> keys;
    for (int i = 0; i < 30; ++i) keys.push_back({100 + 0.2 * i, 0x04});
    for (int i = 0; i < 30; ++i) keys.push_back({1000 + 0.2 * i, 0x05});
    keys.push_back({2000, 0x19});
    keys.push_back({2300, 0x19});
    keys.push_back({7000, 0x01});
    return keys;
}

TEST(Trace, IsATraceOfTheWholeRun) {
    const Recorded r = recordRun(busyKeys(), 86400);
    ASSERT_TRUE(r.outcome.exited);
    const json& events = r.trace["traceEvents"];

    std::map<int, std::string> names;
    for (const json& e : events)
        if (e["ph"] == "M" && e["name"] == "thread_name") names[e["tid"]] = e["args"]["name"];
    for (int w = 0; w < 4; ++w) EXPECT_EQ(names[w + 3], kWorkers[w]);

    // One worker at a time.
    tracecheck::expectTurnsApart(r.trace);
    const std::vector<json> slices = slicesOf(r.trace);
    ASSERT_GT(slices.size(), 500u);
    std::map<std::string, int> outcomes;
    for (const json& s : slices) ++outcomes[s["name"]];
    EXPECT_GT(outcomes["Элемент"], 0);
    EXPECT_GT(outcomes["Время вышло"], 0) << "consumer 1 with a quantum of 0";
    EXPECT_GT(outcomes["Ожидание"], 0);
    for (const auto& [name, n] : outcomes) {
        EXPECT_TRUE(name == "Элемент" || name == "Время вышло" || name == "Ожидание" || name == "Остановлен")
            << name;
    }

    // The counters stay in range and say what the fill fields showed.
    std::map<std::string, std::vector<std::pair<long long, int>>> counters;
    for (const json& e : events) {
        if (e["ph"] != "C") continue;
        ASSERT_EQ(e["args"].size(), 1u);
        const int n = e["args"][""];
        EXPECT_GE(n, 0);
        EXPECT_LE(n, kBufferCapacity);
        counters[e["name"]].push_back({ns(e["ts"]), n});
    }
    ASSERT_EQ(counters.size(), 2u);
    ASSERT_GT(r.fills.size(), 500u);
    for (const auto& [time, fields] : r.fills) {
        for (int b = 0; b < 2; ++b) {
            const auto& series = counters[b == 0 ? "Буфер 1" : "Буфер 2"];
            int count = -1;
            for (const auto& [t, n] : series)
                if (t <= time) count = n;
            ASSERT_GE(count, 0);
            const double shown = std::stod(fields[b]);
            EXPECT_NEAR(shown, count / 13.0 * 100, 0.006) << "at " << time / 1e9 << " s, buffer " << b + 1;
        }
    }

    // Keys: an instant per scan code byte, with its name; the drain and the end.
    int keys = 0, escapes = 0, drains = 0, ends = 0;
    for (const json& e : events) {
        if (e["ph"] != "i") continue;
        if (e.contains("args") && e["args"].contains("скан-код")) {
            ++keys;
            if (e["args"]["клавиша"] == "Esc" && e["name"] == "Esc") ++escapes;
        }
        if (e["name"] == "Выход: буферы опустошаются") ++drains;
        if (e["name"] == "Конец, код 0") ++ends;
    }
    EXPECT_EQ(keys, 2 * static_cast<int>(busyKeys().size()));
    EXPECT_EQ(escapes, 1);
    EXPECT_EQ(drains, 1);
    EXPECT_EQ(ends, 1);

    // The statistics count the same turns, each column the turns its name
    // says: "впустую" the time-outs with nothing moved, which only consumer
    // 1, with its quantum at 0, has here.
    EXPECT_NE(r.text.find("всего   элементов     впустую    ожидание  остановлен\n"), std::string::npos) << r.text;
    for (int w = 0; w < 4; ++w) {
        std::vector<int> want(5, 0);
        for (const json& s : slices) {
            if (s["tid"] != w + 3) continue;
            ++want[0];
            want[1] += s["args"]["элементов"].get<int>();
            if (s["name"] == "Время вышло") ++want[2];
            if (s["name"] == "Ожидание") ++want[3];
            if (s["name"] == "Остановлен") ++want[4];
        }
        EXPECT_EQ(statsRow(r.text, kWorkers[w]), want) << kWorkers[w];
        EXPECT_EQ(want[2] > 0, w == 1) << kWorkers[w];
    }
}

TEST(Trace, WaitingWorkersDrawnAgainAndAgainMakeNoSlicesAndOneWait) {
    // Both producers stopped: the consumers empty their buffers and wait, and
    // the scheduler draws them at every tick for the rest of the hour.
    const Recorded r = recordRun({{5, 0x19}, {6, 0x25}}, 3600);
    ASSERT_FALSE(r.outcome.exited);
    const std::vector<json> slices = slicesOf(r.trace);
    EXPECT_LT(slices.size(), 20u);
    for (int w = 0; w < 4; ++w) {
        const auto n = std::count_if(slices.begin(), slices.end(), [&](const json& s) { return s["tid"] == w + 3; });
        EXPECT_EQ(statsTurns(r.text, kWorkers[w]), n) << kWorkers[w];
    }
    // Each consumer's wait is one span to the end of the run, however often
    // it was drawn meanwhile.
    for (const int consumer : {4, 6}) {
        std::vector<json> waits;
        for (const json& e : r.trace["traceEvents"])
            if (e["ph"] == "X" && e["tid"] == consumer && e.value("cat", "") == "ждёт") waits.push_back(e);
        ASSERT_FALSE(waits.empty()) << consumer;
        EXPECT_LE(waits.size(), 2u) << consumer;
        EXPECT_EQ(ns(waits.back()["ts"]) + ns(waits.back()["dur"]), 3600LL * 1000000000) << consumer;
        EXPECT_GT(ns(waits.back()["dur"]), 3500LL * 1000000000) << consumer;
    }
}

TEST(Trace, ATurnCutByTheEndOfTheRunShowsUnfinished) {
    // In the chart expected further down, undisturbed turns take 10 s each, so 25 s falls in the
    // middle of the third.
    const Recorded r = recordRun({}, 25);
    const std::vector<json> slices = slicesOf(r.trace);
    ASSERT_FALSE(slices.empty());
    const json& last = slices.back();
    EXPECT_EQ(last["name"], "Не окончен");
    // The cut slice must reach exactly to the end of the run. The sum is made in whole
    // nanoseconds, so the comparison is exact.
    EXPECT_EQ(ns(last["ts"]) + ns(last["dur"]), 25LL * 1000000000);
}

// The seconds of a worker in each state, as the statistics' second table
// prints them.
std::vector<std::string> statsSeconds(const std::string& text, const std::string& worker) {
    // As in statsTurns, the search starts at the table's own heading, here to get past both the
    // chart and the turns table. The four columns stay as printed text, for example {"20.0",
    // "50.0", "0.0", "30.0"}, so that rounding is compared too. An unknown worker gives an empty
    // list, which never equals four values.
    const auto at = text.find("\n" + worker, text.find("Секунды"));
    if (at == std::string::npos) return {};
    std::istringstream in(text.substr(at + 1 + worker.size()));
    std::vector<std::string> out(4);
    for (std::string& s : out) in >> s;
    return out;
}

// Each worker's track is its states, span after span from 0 to the end of
// the run, and their lengths are the statistics' seconds.
TEST(Trace, TheStatesOfEachWorkerAddUpToTheStatistics) {
    const struct {
        const char* what;
        std::vector<std::pair<double, std::uint8_t>> keys;
        double until;
    } cases[] = {
        {"ended by Esc", busyKeys(), 86400},
        {"producers stopped, stopped by the end of the run", {{5, 0x19}, {6, 0x25}}, 3600},
        {"cut in a turn", {}, 25},
    };
    const char* const kStates[4] = {"в ходе", "готов", "ждёт", "остановлен"};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const Recorded r = recordRun(c.keys, c.until, false);
        std::map<std::string, long long> total;
        for (int w = 0; w < 4; ++w) {
            SCOPED_TRACE(kWorkers[w]);
            // Begin, end, and the state of a span between turns ("" for a turn).
            std::vector<std::tuple<long long, long long, std::string>> spans;
            std::map<std::string, long long> seconds;
            for (const json& e : r.trace["traceEvents"]) {
                if (e["ph"] != "X" || e["tid"] != w + 3) continue;
                const long long begin = ns(e["ts"]), length = ns(e["dur"]);
                spans.push_back({begin, begin + length, tracecheck::isTurn(e) ? "" : e.value("cat", "")});
                seconds[e.value("cat", "")] += length;
                total[e.value("cat", "")] += length;
            }
            std::sort(spans.begin(), spans.end());
            ASSERT_FALSE(spans.empty());
            EXPECT_EQ(std::get<0>(spans.front()), 0);
            for (std::size_t i = 1; i < spans.size(); ++i) {
                ASSERT_EQ(std::get<1>(spans[i - 1]), std::get<0>(spans[i])) << "a gap or an overlap at span " << i;
                // A state goes on until something changes it: the turns that
                // were left out do not cut it.
                const std::string& state = std::get<2>(spans[i]);
                EXPECT_TRUE(state.empty() || state != std::get<2>(spans[i - 1]))
                    << state << " cut at " << std::get<0>(spans[i]) / 1e9 << " s";
            }
            EXPECT_EQ(std::get<1>(spans.back()), rec::now());
            std::vector<std::string> fromTrace;
            for (const char* state : kStates) fromTrace.push_back(record::fixed(seconds[state] / 1e9, 1));
            EXPECT_EQ(fromTrace, statsSeconds(r.text, kWorkers[w]));
            for (const auto& [state, length] : seconds)
                EXPECT_TRUE(std::find(std::begin(kStates), std::end(kStates), state) != std::end(kStates)) << state;
        }
        // Waiting and being stopped show as spans of real length.
        if (c.until == 3600) {
            EXPECT_GT(total["ждёт"], 3000LL * 1000000000);
            EXPECT_GT(total["остановлен"], 3000LL * 1000000000);
        }
    }
}

// A trace file stays a whole document when the disk refuses a write.
TEST(TraceFile, KeepsAWholeDocumentAfterAFailedWrite) {
    const std::string path = writeTempFile("full.json", "");
    record::TraceFile file;
    std::string error;
    ASSERT_TRUE(file.create(path, false, error) && file.commit(error)) << error;
    // Each append passes the closing brackets again. The file can parse at the end only if new
    // records take the place of the previous tail, which is how it stays complete between appends.
    const std::string tail = "\n]}\n";
    ASSERT_TRUE(file.append("{\"traceEvents\":[\n{\"n\":0}", tail, error));

    rlimit before{};
    ::getrlimit(RLIMIT_FSIZE, &before);
    // Going over the file size limit raises SIGXFSZ, which kills the process by default. Ignored,
    // it lets the write fail with an error instead.
    const auto oldHandler = std::signal(SIGXFSZ, SIG_IGN);
    rlimit small = before;
    // Only the soft limit goes down, so the process may raise it again without privileges. A
    // record takes about 119 bytes, so some 34 fit into 4096 and the loop fails long before 1000.
    small.rlim_cur = 4096;
    ::setrlimit(RLIMIT_FSIZE, &small);
    int written = 0;
    bool failed = false;
    for (int i = 1; i < 1000 && !failed; ++i) {
        if (file.append(",\n{\"n\":" + std::to_string(i) + ",\"pad\":\"" + std::string(100, 'x') + "\"}", tail, error))
            written = i;
        else
            failed = true;
    }
    ::setrlimit(RLIMIT_FSIZE, &before);
    // The limit and the handler are restored before the first ASSERT, since an early return would
    // leave them in force for the tests that follow.
    std::signal(SIGXFSZ, oldHandler);
    ASSERT_TRUE(failed);
    EXPECT_FALSE(error.empty());
    // The limit is lifted by now, so this refusal comes from the file object remembering its
    // failure.
    EXPECT_FALSE(file.append(",\n{\"n\":-1}", tail, error)) << "a write after the failure";
    file.close();

    const json doc = json::parse(readFile(path));
    // Records 0 to `written` must be there, hence the plus one, and nothing of the record that
    // failed.
    ASSERT_EQ(doc["traceEvents"].size(), static_cast<std::size_t>(written + 1));
    EXPECT_EQ(doc["traceEvents"].back()["n"], written);
}

// The pairs sit at the edges of the scale: 0.64 s still fits cells of 0.01 s, while 0.65 s moves
// on to 0.02. In the last case 1e8 s takes 37 cells of 32 days, where cells of 16 days would need
// 73.
TEST(Chart, TheScaleFitsTheRun) {
    const struct {
        double seconds;
        double step;
    } cases[] = {
        {0, 0.01}, {0.64, 0.01}, {0.65, 0.02}, {20, 0.5}, {64, 1}, {65, 2}, {600, 10},
        {3600, 60}, {86400, 1800}, {7 * 86400, 10800}, {1e8, 2 * 86400 * 16},
    };
    for (const auto& c : cases) {
        const auto d = static_cast<record::Time>(c.seconds * 1e9);
        const record::Time step = record::ChartView::stepFor(d);
        // Division rounded up, since a partly filled cell still takes a place: 65 s at a step of 2
        // s needs 33 cells. An empty run must get a step above zero too, or this would divide by
        // zero.
        EXPECT_LE((d + step - 1) / step, record::ChartView::kCells) << c.seconds;
        EXPECT_EQ(step, static_cast<record::Time>(std::llround(c.step * 1e9))) << c.seconds;
    }
}

// Every line fits 80 columns; the rows come in their order.
TEST(Chart, FitsEightyColumns) {
    // The statistics are off, so the text holds the chart alone.
    const Recorded r = recordRun(busyKeys(), 86400, true, false);
    std::istringstream lines(r.text);
    std::string line;
    std::vector<std::string> starts;
    while (std::getline(lines, line)) {
        // Width is counted in columns, not bytes, as Cyrillic letters take two bytes each in
        // UTF-8.
        EXPECT_LE(record::columns(line), 80u) << line;
        starts.push_back(line.substr(0, line.find(' ')));
    }
    // Twelve lines: the heading, four workers, the keys, two buffers, the tick marks, their times
    // and two lines of legend.
    ASSERT_EQ(starts.size(), 12u) << r.text;
    EXPECT_EQ(starts[1], "Производитель");
    EXPECT_EQ(starts[5], "Клавиши");
    EXPECT_EQ(starts[6], "Буфер");
}

using simtest::SimRun;

// zolt-sim with these arguments; with a file size limit for its writes.
SimRun runSim(const std::vector<std::string>& args, long fileSizeLimit = -1) {
    simtest::SimOptions o;
    o.fileSizeLimit = fileSizeLimit;
    return simtest::runSim(ZOLT_SIM_BINARY, args, o);
}

// The chart and the figures of a short run, worked out by hand from its
// events (see the tables of the record's events): both come after the last
// screen and before the final line.
TEST(ZoltSim, PrintsTheChartAndTheFiguresBeforeTheLastLine) {
    const SimRun r = runSim({"--at", "50", "--key", "65:Esc", "--stats", "--chart", "--", "a", kSample});
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.err, "");
    const auto at = r.out.find("Прогон");
    ASSERT_NE(at, std::string::npos) << r.out;
    EXPECT_EQ(r.out.rfind("--- t=50\n", at), 0u) << "the screen comes first";
    EXPECT_EQ(r.out.substr(at),
              "Прогон 1:40, один знак — 2 с\n"
              "Производитель 1 ·····█████··········█████··········×××××××××××××××\n"
              "Потребитель 1   ░░░░░░░░░░█████·····░░░░░█████···············░░░░░\n"
              "Производитель 2 █████··········█████··········█████×××××××××××××××\n"
              "Потребитель 2   ░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░███████████████\n"
              "Клавиши                                         *\n"
              "Буфер 1         00000111110000000000111110000000000000000000000000\n"
              "Буфер 2         11111111111111122222222222222233333222221111100000\n"
              "                |               |               |               |\n"
              "                0:00            0:32            1:04            1:36\n"
              "Потоки: █ в своём ходе, · готов, ░ ждёт, × остановлен\n"
              "Клавиши: её знак, * Esc, + несколько; буферы: элементов 0-9, A-D = 10-13\n"
              "Прогон 100.0 с\n"
              "Ходы                   всего   элементов     впустую    ожидание  остановлен\n"
              "Производитель 1            2           2           0           0           0\n"
              "Потребитель 1              5           2           0           3           0\n"
              "Производитель 2            3           3           0           0           0\n"
              "Потребитель 2              4           3           0           1           0\n"
              "Секунды               в ходе       готов        ждёт  остановлен\n"
              "Производитель 1         20.0        50.0         0.0        30.0\n"
              "Потребитель 1           20.0        40.0        40.0         0.0\n"
              "Производитель 2         30.0        40.0         0.0        30.0\n"
              "Потребитель 2           30.0         0.0        70.0         0.0\n"
              "Буферы               среднее    полон, с     пуст, с\n"
              "Буфер 1                 0.20         0.0        80.0\n"
              "Буфер 2                 1.50         0.0        10.0\n"
              "Показано в минуту: строк 1.20, квадратов 1.80\n"
              "exit 0\n");
}

// Directory iteration has no fixed order, so the names are sorted to compare with a literal list.
std::vector<std::string> filesIn(const std::string& dir) {
    std::vector<std::string> names;
    for (const auto& e : std::filesystem::directory_iterator(dir)) names.push_back(e.path().filename().string());
    std::sort(names.begin(), names.end());
    return names;
}

// A trace that cannot be written: one line naming the option, status 2, and
// no file, whole or half, left behind.
TEST(ZoltSim, ATraceThatCannotBeWrittenLeavesNothing) {
    const std::string dir = std::filesystem::path(writeTempFile("sim.out", "")).parent_path() / "bad-trace";
    std::filesystem::create_directories(dir);
    // A file that must survive all the cases, so a cleanup that removes too much is noticed as
    // well.
    std::ofstream(dir + "/.keep") << "";
    ::mkfifo((dir + "/fifo").c_str(), 0600);
    // The first three paths are unusable from the start. The last can be opened, but the 64 KiB
    // limit makes a later write fail, so a partly written file has to be removed.
    const struct {
        const char* what;
        std::string path;
        long fileSizeLimit;
    } cases[] = {
        {"no such folder", dir + "/missing/trace.json", -1},
        {"a folder", dir, -1},
        {"a FIFO, which the trace must not replace", dir + "/fifo", -1},
        {"the disk fills up during the run", dir + "/trace.json", 64 * 1024},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const SimRun r = runSim({"--trace", c.path, "--", "a", kSample}, c.fileSizeLimit);
        EXPECT_EQ(r.status, 2);
        // rfind with position 0 is a prefix test. The reason after the colon is left open, as it
        // differs from case to case.
        EXPECT_EQ(r.err.rfind("zolt-sim: --trace: cannot write '" + c.path + "': ", 0), 0u) << r.err;
        EXPECT_EQ(std::count(r.err.begin(), r.err.end(), '\n'), 1) << r.err;
        // The listing is checked after each case, so a leftover temporary file under another name
        // would fail it too.
        EXPECT_EQ(filesIn(dir), (std::vector<std::string>{".keep", "fifo"}));
        EXPECT_TRUE(std::filesystem::is_fifo(dir + "/fifo"));
    }
}

TEST(ZoltSim, ATraceReplacesTheFileOnlyWhenWhole) {
    // The old content is not JSON, so a successful parse below shows that the file was really
    // replaced.
    const std::string path = writeTempFile("replaced.json", "old");
    const SimRun r = runSim({"--trace", path, "--key", "30:Esc", "--", "a", kSample});
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(json::parse(readFile(path))["traceEvents"].back()["name"], "Конец, код 0");
    // A file put in place of the old one brings its own permissions, so its owner must still be
    // able to read it.
    const auto mode = std::filesystem::status(path).permissions();
    EXPECT_NE(mode & std::filesystem::perms::owner_read, std::filesystem::perms::none);
}

}  // namespace
}  // namespace zolt::test
