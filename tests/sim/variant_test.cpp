// Variants of the program: the pause after each item, the start quanta and
// paces, and the scheduler's rule, handed to the program as its image's
// constants. The program's own values give the program as written; others
// change the run as the turn loop and the scheduler read them.
#include <gtest/gtest.h>

#include <fstream>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include "outputs/record/run_model.h"
#include "outputs/record/stats.h"
#include "outputs/record/variant.h"
#include "platform/record.h"
#include "scratch_files.h"
#include "teaching/explain.h"
#include "sim_fixture.h"
#include "state/constants.h"
#include "support/run_sim.h"

namespace zolt::test {
namespace {

using platform::DrawKind;
using platform::machine::Draw;

const std::string kSample = ZOLT_SAMPLES_DIR "/threads.txt";

// The turns of a run, and its figures.
struct Turns final : record::View {
    std::vector<record::Turn> all;
    void turn(const record::Turn& t) override { all.push_back(t); }
    int mostItems() const {
        int most = 0;
        for (const record::Turn& t : all) most = std::max(most, t.items);
        return most;
    }
};

struct Recorded {
    sim::Outcome outcome;
    std::vector<record::Turn> turns;
    int mostItems = 0;
    std::string stats;
    std::vector<Draw> draws;  // each as offered, its set copied
    std::vector<std::vector<std::uint8_t>> sets;
};

Recorded runWith(const Constants& c, double until, std::vector<std::pair<double, std::uint8_t>> keys = {},
            std::uint64_t seed = 1) {
    Recorded r;
    sim::Options o;
    o.constants = c;
    o.seed = seed;
    o.until = sim::fromSeconds(until);
    for (const auto& [t, code] : keys) sim::pressKey(o, t, code);
    o.choose = [&](const Draw& d) -> std::optional<std::uint8_t> {
        r.draws.push_back(d);
        r.sets.emplace_back(d.workers.begin(), d.workers.end());
        return std::nullopt;
    };
    record::RunModel model;
    Turns turns;
    record::StatsView stats;
    model.addView(turns);
    model.addView(stats);
    platform::events::recorder = &model;
    r.outcome = runProgram({"a", kSample}, o);
    platform::events::recorder = nullptr;
    model.finish(platform::events::now());
    r.turns = turns.all;
    r.mostItems = turns.mostItems();
    r.stats = stats.text();
    return r;
}

Constants withPause(std::uint16_t ms, std::uint8_t quantum) {
    Constants c;
    c.pauseMs = ms;
    c.quanta = {quantum, quantum, quantum, quantum};
    return c;
}

// The program's pause outlasts every quantum: 1 and 70 give the same run, a
// turn moves one item. A pause shorter than the quantum lets a turn go on:
// 70 moves several items a turn, and the runs part.
TEST(Pause, ShorterThanTheQuantumLetsATurnMoveSeveralItems) {
    const Recorded written1 = runWith(withPause(kAsWritten.pauseMs, 1), 600);
    const Recorded written70 = runWith(withPause(kAsWritten.pauseMs, 70), 600);
    EXPECT_EQ(written1.mostItems, 1);
    EXPECT_EQ(written70.mostItems, 1);
    EXPECT_EQ(written1.stats, written70.stats);

    const Recorded short1 = runWith(withPause(200, 1), 600);
    const Recorded short70 = runWith(withPause(200, 70), 600);
    // 200 ms is more than one tick: a quantum of 1 is up after one item.
    EXPECT_EQ(short1.mostItems, 1);
    EXPECT_GT(short70.mostItems, 3);
    EXPECT_NE(short1.stats, short70.stats);
    EXPECT_NE(short1.outcome.page, short70.outcome.page);
    // A turn that moved several items lasted about their pauses.
    for (const record::Turn& t : short70.turns) {
        if (t.finished && t.items > 1) {
            EXPECT_GE(t.end - t.begin, (t.items - 1) * record::kSecond / 5);
        }
    }
}

// The explanations tell the run's own pause, and whether the turn goes on
// after it: with the program's pause it never does.
TEST(Pause, IsTheOneTheExplanationsTell) {
    const auto inTurn = [](const Constants& c, double t) {
        sim::Options o;
        o.constants = c;
        o.until = sim::fromSeconds(t + 1);
        record::RunModel model;
        teaching::Explainer explainer(c);
        model.addView(explainer);
        std::string why;
        o.probes.push_back({sim::fromSeconds(t), [&] {
                                for (const teaching::WorkerWhy& w : explainer.explain())
                                    if (w.inTurn) why = w.why[teaching::kEn];
                            }});
        platform::events::recorder = &model;
        runProgram({"a", kSample}, o);
        platform::events::recorder = nullptr;
        return why;
    };
    EXPECT_NE(inTurn(withPause(200, 70), 1.1).find("now pauses 0.2 s; its quantum of 70 ticks (about 3.8 s) is not up "
                                                  "when the pause ends, so the turn goes on with another item."),
              std::string::npos);
    EXPECT_NE(inTurn(withPause(200, 2), 0.5).find("now pauses 0.2 s; the pause outlasts its quantum of 2 ticks"),
              std::string::npos);
    EXPECT_NE(inTurn(kAsWritten, 5).find("now pauses 10 s; the pause outlasts its quantum of 30 ticks"),
              std::string::npos);
}

// With the shortest pause a turn goes on until its buffer stops it: a
// producer fills its buffer in one turn of 13 ms.
TEST(Pause, OfAMillisecondEndsATurnAtItsBuffer) {
    const Recorded r = runWith(withPause(1, 30), 120);
    EXPECT_EQ(r.mostItems, static_cast<int>(kBufferCapacity));
    bool producerFilled = false;
    for (const record::Turn& t : r.turns)
        producerFilled = producerFilled || (t.items == kBufferCapacity && isProducer(t.worker));
    EXPECT_TRUE(producerFilled);
}

// The start values are the panel's first values, and the keys go on from
// them within their bounds.
TEST(StartValues, AreThePanelsAndTheKeysGoOnFromThem) {
    Constants c;
    c.quanta = {0, 2, 69, 70};
    c.headerPace = 25;
    c.musicPace = 1;
    // 1 lowers producer 1's quantum (already 0), 8 raises consumer 2's
    // (already 70), 0 raises the header's pace (already 25), E lowers the
    // music's (already 1), 3 lowers consumer 1's to 1.
    const Recorded r = runWith(c, 5, {{1, 0x02}, {1.2, 0x09}, {1.4, 0x0B}, {1.6, 0x12}, {1.8, 0x04}});
    const auto& page = r.outcome.page;
    EXPECT_EQ(rowText(page, 12, 66, 68), "0  ");
    EXPECT_EQ(rowText(page, 13, 66, 68), "1  ");
    EXPECT_EQ(rowText(page, 14, 66, 68), "69 ");
    EXPECT_EQ(rowText(page, 15, 66, 68), "70 ");
    EXPECT_EQ(rowText(page, 16, 66, 68), "25 ");
    EXPECT_EQ(rowText(page, 17, 66, 68), "1  ");
}

// Round-robin: each draw of the run can take only the worker in turn, 0 to
// 3 and again; the drain's, consumer 1 and consumer 2 alternately. The
// machine is asked at every draw, as in scheduler mode.
TEST(RoundRobin, TakesEachWorkerInTurnAndTheConsumersAlternatelyInTheDrain) {
    Constants c;
    c.policy = Policy::roundRobin;
    // J and L stop both consumers for a while, so that the drain has items.
    const Recorded r = runWith(c, 3600, {{5, 0x24}, {5.2, 0x26}, {300, 0x01}});
    ASSERT_TRUE(r.outcome.exited);
    std::size_t run = 0, drain = 0;
    for (std::size_t i = 0; i < r.draws.size(); ++i) {
        ASSERT_EQ(r.sets[i].size(), 1u) << i;
        EXPECT_EQ(r.draws[i].place, i + 1);
        if (r.draws[i].kind == DrawKind::run) {
            EXPECT_EQ(drain, 0u) << "a draw of the run after the drain began";
            EXPECT_EQ(r.sets[i][0], run++ % 4) << i;
        } else {
            EXPECT_EQ(r.sets[i][0], drain++ % 2 == 0 ? 1 : 3) << i;
        }
    }
    EXPECT_GT(run, 8u);
    EXPECT_GT(drain, 2u);
}

// The program's own values, given as a variant, are the program as written.
TEST(Variant, OfTheProgramsOwnValuesIsTheProgramAsWritten) {
    Constants same;
    for (const record::ConstantName& n : record::constantNames()) {
        const std::string written = n.name == std::string("pause")    ? "10000"
                                    : n.name == std::string("quanta") ? "30,30,30,30"
                                    : n.name == std::string("paces")  ? "6,5"
                                                                      : "random";
        ASSERT_TRUE(record::setConstant(same, n.name, written)) << n.name;
    }
    EXPECT_EQ(same, kAsWritten);
    EXPECT_EQ(record::variantText(same), "");
    const Recorded plain = runWith(kAsWritten, 3600, {{400, 0x01}}, 5);
    const Recorded given = runWith(same, 3600, {{400, 0x01}}, 5);
    EXPECT_EQ(plain.outcome.page, given.outcome.page);
    EXPECT_EQ(plain.outcome.endTime, given.outcome.endTime);
    EXPECT_EQ(plain.stats, given.stats);
}

// The text a variant is named by: the constants that differ, as the options
// and links write them; JSON for the trace and the worksheet.
TEST(Variant, IsNamedByTheConstantsThatDiffer) {
    Constants c;
    ASSERT_TRUE(record::setConstant(c, "pause", "200"));
    ASSERT_TRUE(record::setConstant(c, "policy", "round-robin"));
    EXPECT_EQ(record::variantText(c), "pause=200 policy=round-robin");
    EXPECT_EQ(record::variantJson(c), R"({"pause":200,"policy":"round-robin"})");
    ASSERT_TRUE(record::setConstant(c, "quanta", "1,2,3,4"));
    ASSERT_TRUE(record::setConstant(c, "paces", "6,1"));
    EXPECT_EQ(record::variantText(c), "pause=200 quanta=1,2,3,4 paces=6,1 policy=round-robin");
    EXPECT_EQ(record::variantJson(c), R"({"pause":200,"quanta":[1,2,3,4],"paces":[6,1],"policy":"round-robin"})");
    // A refused value changes nothing.
    const Constants before = c;
    for (const char* bad : {"", "1,2,3", "1,2,3,4,", "0x10", "-1", "1, 2,3,4"})
        EXPECT_FALSE(record::setConstant(c, "quanta", bad)) << bad;
    EXPECT_FALSE(record::setConstant(c, "speed", "1"));
    EXPECT_EQ(c, before);
}

// zolt-sim as its user runs it: the figures' first line and the worksheet
// name a variant, and say nothing of the program as written.
TEST(Variant, IsNamedByZoltSimsFiguresAndWorksheet) {
    const auto dir = scratch::freshDir("variant-sheet");
    const auto run = [&](std::vector<std::string> options) {
        const std::string sheet = (dir / "sheet.json").string();
        options.insert(options.end(), {"--stats", "--worksheet", sheet, "--until", "900", "--", "a", kSample});
        const simtest::SimRun r = simtest::runSim(ZOLT_SIM_BINARY, options);
        EXPECT_EQ(r.status, 3) << r.err;
        std::ifstream in(sheet);
        std::stringstream text;
        text << in.rdbuf();
        return std::pair{r.out.substr(0, r.out.find('\n')), text.str()};
    };
    const auto [line, sheet] = run({"--pause", "200", "--policy", "round-robin"});
    EXPECT_EQ(line, "Вариант: pause=200 policy=round-robin");
    EXPECT_NE(sheet.find(R"("seed": 1, "variant": {"pause":200,"policy":"round-robin"}, "questions": [)"),
              std::string::npos)
        << sheet;
    const auto [plainLine, plainSheet] = run({"--pause", "10000"});
    EXPECT_EQ(plainLine.rfind("Прогон ", 0), 0u) << plainLine;
    EXPECT_EQ(plainSheet.find("variant"), std::string::npos);
}

}  // namespace
}  // namespace zolt::test
