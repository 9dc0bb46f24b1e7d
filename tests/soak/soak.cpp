/*
 * Builds a whole schedule of key presses from a seed, runs the program against it in the
 * simulator, and judges the shared run state and the screen as the run goes on. Keys and probes
 * are loaded into the options first, because the run then goes through in a single call. During it
 * the checker is called back after interrupts, compares ranges and field texts, and writes what it
 * finds into the report. Screen text is compared as one code point per cell, so lengths count
 * cells.
 */
#include "soak.h"

#include <cstdio>
#include <random>
#include <vector>

#include "control/program.h"
#include "platform/pc_model.h"
#include "machines/sim/sim.h"
#include "sim_fixture.h"
#include "state/controls.h"
#include "state/run_state.h"

namespace zolt::test {
namespace {

// The trailing spaces are part of the match, since a shorter text does not clear the whole field.
// "Активен " over "Остановлен " leaves "Активен ен ", which is legal.
const char* const kStateTexts[] = {"Активен ", "Ожидание ", "Остановлен ", "Не запущен", "Время вышло"};

// Cells hold `content` from `from` on only if earlier writes of `texts`, each
// starting at the field's first cell, or the field's first contents can have
// left them there.
bool legalRemnant(const std::u32string& content, std::size_t from, const std::vector<std::u32string>& texts,
                  const std::u32string& initial) {
    // Also ends the recursion: at the end of the field both tails are empty and compare equal.
    // `from` must not exceed either length, or compare throws.
    if (content.compare(from, std::u32string::npos, initial, from, std::u32string::npos) == 0) return true;
    for (const auto& t : texts) {
        // A text this short left nothing here. Skipping it also makes `from` grow with each call,
        // so the recursion ends.
        if (t.size() <= from) continue;
        if (content.compare(from, t.size() - from, t, from, t.size() - from) == 0 &&
            legalRemnant(content, t.size(), texts, initial))
            return true;
    }
    return false;
}

bool legalField(const std::u32string& content, const std::vector<std::u32string>& texts,
                const std::u32string& initial) {
    // The latest write must stand whole at the first cell. A state label that is still blank
    // therefore fails.
    for (const auto& t : texts)
        if (content.compare(0, t.size(), t) == 0 && legalRemnant(content, t.size(), texts, initial)) return true;
    return false;
}

// Both columns are inclusive: 66 to 76 gives 11 cells and 54 to 62 gives 9, the lengths of the two
// initial contents.
std::u32string fieldText(const platform::machine::PageSnapshot& page, int row, int from, int to) {
    std::u32string s;
    for (int c = from; c <= to; ++c) s += platform::machine::cp866ToUnicode(platform::machine::cellChar(page, c, row));
    return s;
}

std::u32string u32(const std::string& utf8) {
    std::u32string out;
    // The cast keeps codes above 0x7F from turning negative where char is signed.
    for (char c : cp866(utf8)) out += platform::machine::cp866ToUnicode(static_cast<std::uint8_t>(c));
    return out;
}

std::u32string padTo(std::u32string s, std::size_t n) {
    s.resize(n, U' ');
    return s;
}

struct Checker {
    SoakReport& report;
    std::vector<std::u32string> workerTexts, headerTexts, fillTexts;
    std::u32string blankState = padTo(U"", 11), initialFill = padTo(u32("0.00 %"), 9);

    explicit Checker(SoakReport& r) : report(r) {
        for (const char* t : kStateTexts) workerTexts.push_back(u32(t));
        headerTexts = {u32("Активен "), u32("Остановлен ")};
        const char* numbers[] = {"0.00",  "7.69",  "15.38", "23.08", "30.77", "38.46", "46.15", "53.85",
                                 "61.54", "69.23", "76.92", "84.62", "92.31", "100.00", "100.0"};
        for (const char* n : numbers) fillTexts.push_back(u32(std::string(n) + " % "));
        // Without its last space this text leaves one more old cell: over "15.38 % " it gives
        // "0.00 %% ".
        fillTexts.push_back(u32("0.00 %"));
    }

    void fail(const std::string& what) {
        // A lasting fault would be reported again at each check, so only the first 20 are kept.
        if (report.violations.size() < 20) {
            char when[32];
            std::snprintf(when, sizeof when, "t=%.3f: ", sim::toSeconds(sim::now()));
            report.violations.push_back(when + what);
        }
    }

    void check() {
        ++report.checks;
        const RunState& s = runState;
        if (s.textCount > kBufferCapacity || s.squareCount > kBufferCapacity) fail("buffer count out of range");
        const auto within = [](int value, controls::Bounds b) { return value >= b.min && value <= b.max; };
        for (int k = 1; k <= 4; ++k)
            if (!within(s.quantum[k], controls::kQuantum)) fail("quantum out of range");
        if (!within(s.headerPeriod, controls::kPace) || !within(s.musicPeriod, controls::kPace))
            fail("period out of range");
        if (s.headerColumn < 1 || s.headerColumn > 80) fail("headerColumn out of range");
        if (s.textRow > 9 || s.squareRow > 8 || s.squareColumn > 36 || s.squareColumn % 4 != 0)
            fail("panel position out of range");
        // One snapshot serves all the fields, so they are judged at the same moment.
        const auto page = platform::machine::snapshotPage();
        for (ThreadId id = 1; id <= 6; ++id) {
            if (s.threadState[id] > 2) fail("thread state out of range");
            // Threads 1 and 2 may show only the active and stopped texts. Labels stand on rows 3
            // to 8.
            const auto& texts = id <= 2 ? headerTexts : workerTexts;
            if (!legalField(fieldText(page, id + 2, 66, 76), texts, blankState))
                fail("state label of thread " + std::to_string(id) + " is not a legal text");
        }
        for (int row : {21, 22})
            if (!legalField(fieldText(page, row, 54, 62), fillTexts, initialFill))
                fail("fill field on row " + std::to_string(row) + " is not a legal text");
    }
};

}  // namespace

SoakReport runSoak(double hours, std::uint64_t seed, const std::string& textFile) {
    SoakReport report;
    std::mt19937_64 random(seed);
    const double end = hours * 3600;
    // Every key of the controls but Esc, some without a function, some raw bytes.
    std::vector<std::uint8_t> keys;
    for (const controls::Control& c : controls::kControls)
        if (c.action != controls::Action::quit) keys.push_back(c.makeCode);
    keys.insert(keys.end(), {0x1E, 0x39, 0x1C, 0xE0});
    sim::Options options;
    options.seed = seed;
    options.args = {"a", textFile};
    double t = 1;
    const double esc = end - 300;  // late: the drain then runs into the last minutes
    // The last random key falls more than a second before Esc. For one hour Esc is at 3300 s and
    // the keys stop before 3299 s.
    while (t < esc - 1) {
        // Drawing straight from the engine, in a fixed order, makes a seed repeat the same key
        // sequence.
        const std::uint8_t k = keys[random() % keys.size()];
        sim::pressKey(options, t, k);
        // Mostly calm, now and then a burst, as a held key repeats.
        t += (random() % 8 == 0) ? 0.05 : 1 + static_cast<double>(random() % 60000) / 1000.0;
    }
    sim::pressKey(options, esc, 0x01);
    report.keyBytes = options.scanBytes.size();
    options.until = sim::fromSeconds(end + 24 * 3600);  // the drain may be held up by stopped consumers
    // A consumer stopped at the end would hold the drain for ever: restart
    // them both now and then after the Esc, as a user would.
    for (double r = esc + 60; r < end + 23 * 3600; r += 600) {
        // For one hour the probes start at 3360 s and come every 600 s, ending about an hour
        // before the time limit.
        options.probes.push_back({sim::fromSeconds(r), [] {
                                      for (ThreadId id : {kTextConsumer, kSquareConsumer})
                                          if (runState.threadState[id] == kStopped) runState.threadState[id] = kActive;
                                      for (int k : {2, 4})
                                          if (runState.quantum[k] == 0) runState.quantum[k] = 1;
                                  }});
    }
    Checker checker(report);
    // The checker is captured by reference, so it has to outlive the run.
    options.afterInterrupt = [&] { checker.check(); };
    const sim::Outcome out = sim::run(options, [] { zolt::runProgram(); });
    report.exited = out.exited;
    report.exitCode = out.exitCode;
    report.endSeconds = sim::toSeconds(out.endTime);
    // Leftover items count only after an exit; a run cut off by the limit shows in `exited`
    // instead.
    if (out.exited && (runState.textCount != 0 || runState.squareCount != 0))
        checker.fail("the drain ended with items left");
    return report;
}

}  // namespace zolt::test
