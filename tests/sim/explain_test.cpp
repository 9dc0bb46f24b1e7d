// Why each worker is where it is: the explanation agrees with the program's
// own state and screen at every moment of runs full of keys, and tells the
// causes of a table of situations, in zolt-sim as its user runs it.
#include <gtest/gtest.h>

#include <algorithm>
#include <nlohmann/json.hpp>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include "outputs/record/run_model.h"
#include "platform/record.h"
#include "sim_fixture.h"
#include "support/run_sim.h"
#include "teaching/explain.h"

namespace zolt::test {
namespace {

using nlohmann::json;
// ZOLT_SAMPLES_DIR has to expand to a string literal: it is joined to the file name by placing the
// two literals side by side.
const std::string kSample = ZOLT_SAMPLES_DIR "/threads.txt";
constexpr std::uint8_t kEsc = 0x01;

// The state field of worker `index` as the screen shows it, trailing blanks dropped.
std::string fieldShown(int index) {
    std::string s = rowText(stateRow(workerThread(index)), 66, 76);
    // For a field of blanks alone find_last_not_of gives npos, and npos + 1 wraps round to 0, so
    // substr returns an empty string.
    return s.substr(0, s.find_last_not_of(' ') + 1);
}

// A producer and a consumer share each buffer, so two worker indexes lead to the same count. It is
// read from the program's own state, which gives the comparison a side that does not depend on the
// explainer.
std::uint16_t countOf(int index) {
    return bufferOf(workerThread(index)) == 1 ? runState.textCount.load() : runState.squareCount.load();
}

// One disagreement: the probe's moment in virtual seconds, the worker's index from 0, and which
// field differed with the explainer's value. Mismatches are collected instead of asserted on the
// spot, so the whole run is compared before the test reports.
struct Mismatch {
    double t;
    int worker;
    std::string what;
};

// Runs the program with `options`, holding the explanation to the program
// at every probe.
std::vector<Mismatch> compareAlong(sim::Options options, double step, double until) {
    // The probes refer to these locals. That holds because they are called during runProgram,
    // while model, explainer and wrong are still alive.
    record::RunModel model;
    teaching::Explainer explainer;
    // The explainer must be a view of the model before the run starts, or it would miss the first
    // events.
    model.addView(explainer);
    std::vector<Mismatch> wrong;
    // A step of 0.37 up to 700 lays 1892 probes: 0, 0.37, 0.74 and so on. As the step does not
    // divide a turn of 10 s, the probes fall at shifting offsets within the turns.
    for (double t = 0; t <= until; t += step) {
        // t is captured by value because the loop changes it before the probes run; a reference
        // would give them all a dead variable.
        options.probes.push_back({sim::fromSeconds(t), [&, t] {
                                      const auto why = explainer.explain();
                                      for (int i = 0; i < record::kWorkers; ++i) {
                                          const teaching::WorkerWhy& w = why[i];
                                          // Indexed by the number in runState.threadState, so the
                                          // order is part of the check: 0 is active, 1 waiting, 2
                                          // stopped.
                                          const char* const states[] = {"active", "waiting", "stopped"};
                                          const auto add = [&](const std::string& what) { wrong.push_back({t, i, what}); };
                                          // The label is checked against the screen and the state
                                          // against the program's variable, because the two may
                                          // differ: a label can keep letters of a longer one drawn
                                          // before it.
                                          if (w.shown != fieldShown(i)) add("shown " + w.shown + " / " + fieldShown(i));
                                          if (std::string(w.state) != states[runState.threadState[workerThread(i)]])
                                              add(std::string("state ") + w.state);
                                          if (w.buffer != countOf(i)) add("buffer " + std::to_string(w.buffer));
                                          if (w.quantum != runState.quantum[quantumSlot(workerThread(i))])
                                              add("quantum " + std::to_string(w.quantum));
                                          // A producer is blocked by a full buffer and a consumer
                                          // by an empty one. This asks what a turn would meet now,
                                          // whatever state the worker is in.
                                          const bool blocks = isProducer(workerThread(i)) ? countOf(i) == kBufferCapacity : countOf(i) == 0;
                                          if (w.wouldBlock != blocks) add("would_block");
                                          // Here both languages need only say something; the
                                          // phrases themselves are checked by the table of
                                          // situations below.
                                          if (w.why[teaching::kRu].empty() || w.why[teaching::kEn].empty()) add("no words");
                                      }
                                  }});
    }
    options.until = sim::fromSeconds(until);
    // The recorder is a global pointer to a local object, so it is set just before the run and put
    // back to null before model goes out of scope.
    platform::events::recorder = &model;
    runProgram({"a", kSample}, options);
    platform::events::recorder = nullptr;
    return wrong;
}

std::string describe(const std::vector<Mismatch>& wrong) {
    std::ostringstream out;
    // One wrong field can repeat at hundreds of probes, so the first ten mismatches are enough for
    // a message.
    for (std::size_t i = 0; i < wrong.size() && i < 10; ++i)
        out << "t=" << wrong[i].t << " worker " << wrong[i].worker << ": " << wrong[i].what << "\n";
    return out.str();
}

// Keys the program acts on, at random moments, then Esc: quanta down to 0
// and back, paces, stops and restarts of every worker, and the drain.
sim::Options randomKeys(std::uint64_t seed) {
    // Repeated codes weight the draw: 0x02 comes up 3 times in 19, and 0x04, 0x06 and 0x08 twice
    // each. These four are the keys that lower the quanta, so quanta tend downwards and reach 0
    // more often.
    const std::uint8_t acting[] = {0x02, 0x02, 0x02, 0x03, 0x04, 0x04, 0x05, 0x06, 0x06, 0x07,
                                   0x08, 0x08, 0x09, 0x19, 0x24, 0x25, 0x26, 0x0A, 0x13};
    std::mt19937_64 random(seed);
    sim::Options o;
    // The same number seeds the keys and the simulated run, so the seed printed with a failure
    // names both.
    o.seed = seed;
    for (int i = 0; i < 120; ++i)
        sim::pressKey(o, std::uniform_real_distribution<double>(0, 500)(random), acting[random() % std::size(acting)]);
    // Esc comes after the last possible random key at 500 s and leaves 180 s of the 700 s run for
    // the drain and the end.
    sim::pressKey(o, 520, kEsc);
    return o;
}

TEST(Explain, AgreesWithTheProgramAtEveryMomentOfRunsFullOfKeys) {
    for (std::uint64_t seed : {1u, 2u, 3u, 4u}) {
        const auto wrong = compareAlong(randomKeys(seed), 0.37, 700);
        EXPECT_TRUE(wrong.empty()) << "seed " << seed << "\n" << describe(wrong);
    }
    // All four quanta at 0 for a while: turns that move nothing.
    sim::Options zero;
    // Thirty presses for each worker from 1.0 to 3.9 s, as many as the starting quantum of 30,
    // since one press takes off one tick.
    for (int i = 0; i < 30; ++i)
        for (std::uint8_t key : {0x02, 0x04, 0x06, 0x08}) sim::pressKey(zero, 1 + i * 0.1, key);
    const auto wrong = compareAlong(zero, 0.41, 300);
    EXPECT_TRUE(wrong.empty()) << describe(wrong);
}

// zolt-sim's --explain, as its user runs it: one JSON array per moment.
std::vector<json> explained(const std::vector<std::string>& args, const std::vector<std::string>& moments) {
    std::vector<std::string> argv = args;
    for (const auto& m : moments) {
        argv.push_back("--explain");
        argv.push_back(m);
    }
    // The separator ends the simulator's options; what follows is the command line of the
    // simulated program.
    argv.insert(argv.end(), {"--", "a", kSample});
    const simtest::SimRun run = simtest::runSim(ZOLT_SIM_BINARY, argv);
    // Both 0 and 3 count as a run that was carried out. A refused command line gives 2, as the
    // last test shows.
    EXPECT_TRUE(run.status == 0 || run.status == 3) << run.err;
    std::vector<json> out;
    std::istringstream in(run.out);
    for (std::string line; std::getline(in, line);) {
        // Each moment is a heading and then its JSON on the next line. Other output is skipped, so
        // the arrays keep the order in which they were printed.
        if (line.rfind("--- explain t=", 0) != 0) continue;
        std::getline(in, line);
        out.push_back(json::parse(line));
    }
    EXPECT_EQ(out.size(), moments.size()) << run.out;
    return out;
}

TEST(Explain, TellsTheCauseOfEachSituation) {
    struct Case {
        const char* what;
        std::vector<std::string> options;
        const char* moment;
        int worker;
        const char* state;
        bool inTurn;
        // -1 leaves both the count and wouldBlock unchecked, for a row whose count is not the
        // point.
        int buffer;
        bool wouldBlock;
        std::vector<std::string> en, ru;  // phrases the words hold
    };
    std::vector<std::string> zeroQuantum;
    // std::to_string writes six decimals, so the second press is passed as 1.100000:1.
    for (int i = 0; i < 30; ++i) zeroQuantum.insert(zeroQuantum.end(), {"--key", std::to_string(1 + i * 0.1) + ":1"});
    std::vector<std::string> zeroInTurn = zeroQuantum;
    // Rows are built so that label, state and buffer disagree. In the lagging label, consumer 1
    // stops at 5 s, producer 1 finds the buffer full at 330 s, and J at 420 s lets an item out. At
    // 425 s the label still says waiting, though the count is 12 and the next turn would not
    // block.
    const Case cases[] = {
        {"a producer blocked by a full buffer behind a stopped consumer",
         {"--seed", "1", "--key", "5:J", "--until", "500"}, "400", 0, "waiting", false, 13, true,
         {"Waits: buffer 1 is full (13 of 13) since 320.0 s", "consumer 1, which empties it, is stopped (J at 5.0 s)"},
         {"Ждёт: буфер 1 полон (13 из 13) с 320.0 с", "Потребитель 1, который его опустошает, остановлен (J в 5.0 с)"}},
        {"the stopped consumer itself", {"--seed", "1", "--key", "5:J", "--until", "500"}, "400", 1, "stopped", false, 13,
         false, {"Stopped by key J at 5.0 s", "until J is pressed again"}, {"Остановлен клавишей J в 5.0 с"}},
        {"a label that lags its buffer", {"--seed", "1", "--key", "5:J", "--key", "420:J", "--until", "500"}, "425", 0,
         "waiting", false, 12, false,
         {"The label «Ожидание» is from its turn at 330.0 s", "buffer 1 has room since 420.0 s (12 of 13)",
          "its next turn will move an item"},
         {"Надпись «Ожидание» — от его хода в 330.0 с", "в буфере 1 есть место с 420.0 с (12 из 13)"}},
        {"quantum 0 between turns", zeroQuantum, "45", 0, "active", false, 0, false,
         {"had quantum 0: it moved nothing", "With quantum 0 its next turn moves nothing and lasts 10 s"},
         {"был с квантом 0", "С квантом 0 следующий ход ничего не перенесёт"}},
        {"quantum 0 in a turn", zeroInTurn, "35", 0, "active", true, 0, false,
         {"with quantum 0: it moves no item, pauses 10 s and ends with «Время вышло»"}, {"с квантом 0: не переносит элемент"}},
        {"an ordinary turn under way", {"--seed", "1", "--until", "200"}, "150", 1, "active", true, 1, false,
         {"it moved an item at 150.0 s and now pauses 10 s", "the pause outlasts its quantum of 30 ticks (about 1.6 s)"},
         {"пауза длиннее его кванта в 30 тиков (около 1.6 с)"}},
        {"a label with letters of a longer one behind it", {"--seed", "1", "--until", "200"}, "40", 1, "waiting", false, 1,
         false, {"The field reads «Ожидание ло»", "the end of an earlier, longer label stays behind it"},
         {"В поле «Ожидание ло»"}},
        {"the drain: a producer", {"--seed", "1", "--key", "5:J", "--key", "300:Esc"}, "305", 0, "stopped", false, -1, false,
         {"Stopped by the shutdown (Esc at 300.0 s)", "the shutdown stops the producers without writing their labels"},
         {"Остановлен при завершении (Esc в 300.0 с)"}},
        {"the drain: a consumer", {"--seed", "1", "--key", "5:J", "--key", "300:Esc"}, "305", 1, "active", true, 10, false,
         {"The shutdown (Esc at 300.0 s) runs the consumers' turns until both buffers are empty",
          "its quantum of 20 ticks"},
         {"Завершение (Esc в 300.0 с) выполняет ходы потребителей"}},
        {"the end", {"--seed", "1", "--key", "100:Esc"}, "end", 2, "stopped", false, 0, false,
         {"The program has ended (exit code 0 at"}, {"Программа завершилась (код 0 в"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const auto moments = explained(c.options, {c.moment});
        // explained has already recorded the failure by its count of moments; going on to the next
        // row avoids indexing an empty vector.
        if (moments.empty()) continue;
        ASSERT_EQ(moments[0].size(), 4u);
        const json& w = moments[0][c.worker];
        EXPECT_EQ(w["worker"], c.worker);
        EXPECT_EQ(w["state"], c.state);
        EXPECT_EQ(w["in_turn"], c.inTurn);
        if (c.buffer >= 0) {
            EXPECT_EQ(w["buffer"], c.buffer);
            EXPECT_EQ(w["would_block"], c.wouldBlock);
        }
        // These values vary with the situation, so only their JSON type is held here.
        for (const char* key : {"shown", "label", "why_ru", "why_en"}) EXPECT_TRUE(w[key].is_string()) << key;
        for (const char* key : {"since", "shown_since", "turn_since", "buffer_since", "block_since", "quantum"})
            EXPECT_TRUE(w[key].is_number()) << key;
        for (const auto& p : c.en) EXPECT_NE(w["why_en"].get<std::string>().find(p), std::string::npos) << w["why_en"] << "\n" << p;
        for (const auto& p : c.ru) EXPECT_NE(w["why_ru"].get<std::string>().find(p), std::string::npos) << w["why_ru"] << "\n" << p;
    }
}

TEST(Explain, MomentsInTheOrderAskedAndTheirRefusals) {
    // The times are given out of order, with 50 before 10, so the simulator cannot count on a
    // sorted list.
    const auto moments = explained({"--seed", "5", "--until", "60"}, {"50", "10", "end"});
    ASSERT_EQ(moments.size(), 3u);
    EXPECT_GE(moments[0][0]["since"].get<double>(), 0);
    struct Refusal {
        std::vector<std::string> args;
        const char* message;
    };
    // The limit is where the run really ends. In the last row no --until is given, but Esc at 5 s
    // ends the program long before 200 s.
    const Refusal refusals[] = {
        {{"--explain", "soon", "--", "a", kSample}, "--explain takes a time in virtual seconds or end, not 'soon'"},
        {{"--until", "10", "--explain", "11", "--", "a", kSample}, "--explain: t=11 is after the end of the run at t=10.0000"},
        {{"--key", "5:Esc", "--explain", "200", "--", "a", kSample}, "--explain: t=200 is after the end of the run"},
    };
    for (const Refusal& r : refusals) {
        const simtest::SimRun run = simtest::runSim(ZOLT_SIM_BINARY, r.args);
        EXPECT_EQ(run.status, 2) << r.message;
        EXPECT_NE(run.err.find(r.message), std::string::npos) << run.err;
        // A refusal is one line on standard error, and no explanation may have been printed before
        // it.
        EXPECT_EQ(std::count(run.err.begin(), run.err.end(), '\n'), 1) << run.err;
        EXPECT_EQ(run.out.find("--- explain"), std::string::npos) << run.out;
    }
}

}  // namespace
}  // namespace zolt::test
