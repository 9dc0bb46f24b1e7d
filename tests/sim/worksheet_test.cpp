// The worksheet: its answers agree with the trace and the screens of the
// same run, its questions follow the seed and its keys, the screen at each
// asking seldom holds the answer, its file has the shape a page or a teacher
// reads; a teacher's set is asked and graded alike.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <map>
#include <nlohmann/json.hpp>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "control/program.h"
#include "machines/sim/cli.h"
#include "machines/sim/preview.h"
#include "platform/cp866.h"
#include "platform/record.h"
#include "scratch_files.h"
#include "support/run_sim.h"
#include "teaching/student_seed.h"
#include "teaching/worksheet.h"
#include "trace_check.h"

namespace {

namespace fs = std::filesystem;
using nlohmann::json;

const std::string kSample = std::string(ZOLT_SAMPLES_DIR) + "/threads.txt";
// No label is the start of another, so a prefix match finds at most one. "Время вышло" takes all
// 11 cells of the state field, so a label may end at the field's edge with no blank after it.
const std::set<std::string> kLabels = {"Не запущен", "Активен", "Ожидание", "Остановлен", "Время вышло"};

// The code points of a line, one string each.
std::vector<std::string> codePoints(const std::string& line) {
    std::vector<std::string> out;
    for (std::size_t i = 0; i < line.size();) {
        // The first byte counts whatever it is, so the loop moves on even at a stray continuation
        // byte. Bytes of the form 10xxxxxx are then joined to it: "А" is D0 90 and gives n = 2.
        std::size_t n = 1;
        while (i + n < line.size() && (static_cast<unsigned char>(line[i + n]) & 0xC0) == 0x80) ++n;
        out.push_back(line.substr(i, n));
        i += n;
    }
    return out;
}

// One code point (ASCII or two bytes, as the labels have them).
char32_t decoded(const std::string& c) {
    if (c.size() == 1) return static_cast<unsigned char>(c[0]);
    // Five bits of the first byte and six of the second: D0 90 gives 0x10 << 6 | 0x10 = 0x410,
    // "А". The masks also drop the sign bits of a negative char. A sequence of three bytes would
    // come out wrong.
    return (static_cast<char32_t>(c[0] & 0x1F) << 6) | static_cast<char32_t>(c[1] & 0x3F);
}

// The screens zolt-sim printed, by their time as typed: 25 rows of cells.
std::map<std::string, std::vector<std::vector<std::string>>> screens(const std::string& out) {
    std::map<std::string, std::vector<std::vector<std::string>>> all;
    std::istringstream in(out);
    std::string line;
    while (std::getline(in, line)) {
        // Output outside a screen, such as a message of the run, is passed over until the next
        // heading.
        if (line.rfind("--- t=", 0) != 0) continue;
        // The key is the text after the six characters of "--- t=", so a lookup must spell the
        // time as the --at option did: "50", not "50.0".
        auto& rows = all[line.substr(6)];
        // The row count is tested before the read, so the line after the 25th row stays in the
        // stream for the outer loop, which may need it as the next heading.
        for (int r = 0; r < 25 && std::getline(in, line); ++r) rows.push_back(codePoints(line));
    }
    return all;
}

// Row and column count from 1, as screen positions do, and each cell is one code point, not one
// byte. A screen that is too short makes at() throw instead of giving a wrong text.
std::string cells(const std::vector<std::vector<std::string>>& rows, int row, int column, int width) {
    std::string text;
    for (int c = column; c < column + width; ++c) text += rows.at(row - 1).at(c - 1);
    return text;
}

// The worksheet is kept both parsed and as text: the parsed form serves the checks of single
// fields, the text those that two files are equal byte for byte.
struct SheetRun {
    simtest::SimRun result;
    json worksheet, trace;
    std::string worksheetText;
    std::map<std::string, std::vector<std::vector<std::string>>> screens;
};

// The questions zolt-sim picks for a run with these options.
std::vector<teaching::Question> questionsOf(std::vector<std::string> args) {
    // The preview runs in the test's own process on options read from a command line, so a test
    // can learn the questions before it starts zolt-sim.
    args.insert(args.end(), {"--", "a", kSample});
    sim::cli::CommandLine settings;
    sim::cli::parse(args, settings);
    return sim::previewedQuestions(settings.options);
}

// zolt-sim with the worksheet, the trace and the screen at every question's
// moment.
SheetRun runWith(const std::string& name, std::uint64_t seed, const std::vector<std::string>& extra = {}) {
    const fs::path dir = scratch::freshDir(name);
    std::vector<std::string> args{"--seed", std::to_string(seed), "--until", "121", "--worksheet",
                                  (dir / "sheet.json").string(), "--trace", (dir / "trace.json").string()};
    // The preview needs the same seed and the same extra options as the run below, since the
    // questions follow both. With other questions the screens would be printed at the wrong
    // moments, and a lookup by a question's time would throw.
    std::vector<std::string> seeded{"--seed", std::to_string(seed)};
    seeded.insert(seeded.end(), extra.begin(), extra.end());
    for (const teaching::Question& q : questionsOf(seeded)) {
        args.push_back("--at");
        // Whole seconds without a fraction: this text comes back as the key in the map of screens.
        args.push_back(std::to_string(q.seconds));
    }
    args.insert(args.end(), extra.begin(), extra.end());
    args.insert(args.end(), {"--", "a", kSample});
    SheetRun r;
    r.result = simtest::runSim(ZOLT_SIM_BINARY, args);
    // A run that --until cuts off is expected to end with status 3. This is EXPECT and not ASSERT
    // because a fatal assertion can't be used in a function that returns a value.
    EXPECT_EQ(r.result.status, 3) << r.result.err;
    r.worksheetText = scratch::readFile(dir / "sheet.json");
    r.worksheet = json::parse(r.worksheetText);
    r.trace = json::parse(scratch::readFile(dir / "trace.json"));
    r.screens = screens(r.result.out);
    return r;
}

// The LL makes the product 64 bits wide. In a 32-bit int it would overflow from 3 s on, and the
// runs here last 121 s and more.
long long ns(int seconds) { return seconds * 1000000000LL; }

// The last counter event at or before the moment gives the fill, so the events of one buffer must
// stand in the order of time. With events of 1 at 1 s and 0 at 3 s, second 2 gives 1. Before the
// first event the buffer counts as empty.
int bufferInTrace(const json& trace, int buffer, int seconds) {
    int count = 0;
    const std::string name = "Буфер " + std::to_string(buffer);
    for (const auto& e : trace["traceEvents"])
        if (e["ph"] == "C" && e["name"] == name && tracecheck::ns(e["ts"]) <= ns(seconds)) count = e["args"][""];
    return count;
}

// A turn counts from its beginning, so one still going on at the moment is included, as is one
// that begins exactly then. Worker 0 has track 3, worker 3 track 6.
int turnsInTrace(const json& trace, int worker, int seconds) {
    int turns = 0;
    for (const auto& e : trace["traceEvents"])
        if (tracecheck::isTurn(e) && e["tid"] == worker + 3 && tracecheck::ns(e["ts"]) <= ns(seconds)) ++turns;
    return turns;
}

// Each answer is checked against another output of the same run: buffers and turns are counted
// again from the trace, states and quanta are read off the printed screen.
TEST(Worksheet, AnswersAgreeWithTheTraceAndTheScreens) {
    const struct {
        std::uint64_t seed;
        std::vector<std::string> keys;
    } kCases[] = {
        {1, {}}, {2, {}}, {3, {}}, {4, {}}, {5, {}}, {6, {}},
        // Quanta changed and workers stopped and started again.
        {7, {"--key", "3:1", "--key", "4:1", "--key", "5:8", "--key", "10:P", "--key", "30:J", "--key", "50:P"}},
        {8, {"--key", "2:2", "--key", "20:L", "--key", "40:K", "--key", "60:L", "--key", "61:7"}},
    };
    // Gathers the kinds that really came up, so that the check after the loop fails if one of the
    // four branches was not reached.
    std::set<std::string> kinds;
    for (const auto& c : kCases) {
        SCOPED_TRACE("seed " + std::to_string(c.seed));
        const SheetRun r = runWith("answers", c.seed, c.keys);
        for (const auto& q : r.worksheet["questions"]) {
            SCOPED_TRACE(q.dump());
            const int t = q["t"];
            const std::string kind = q["kind"];
            kinds.insert(kind);
            // Throws when the worksheet holds a moment the preview did not, since no screen was
            // asked for then.
            const auto& screen = r.screens.at(std::to_string(t));
            if (kind == "buffer") {
                EXPECT_EQ(q["answer"], bufferInTrace(r.trace, q["buffer"], t));
            } else if (kind == "turns") {
                EXPECT_EQ(q["answer"], turnsInTrace(r.trace, q["worker"], t));
            } else if (kind == "state") {
                const int worker = q["worker"];
                // The workers' states stand in rows 5 to 8, from column 66: worker 3 is in row 8.
                const std::string field = cells(screen, worker + 5, 66, 11);
                const std::string answer = q["answer"];
                EXPECT_TRUE(kLabels.count(answer)) << answer;
                // The field may hold the tail of an older, longer label, so it is not compared
                // whole. It must begin with the answer, and the next check wants a blank or the
                // field's end after it, so that a label cut short does not pass.
                EXPECT_EQ(field.rfind(answer, 0), 0u) << field;
                EXPECT_TRUE(field.size() == answer.size() || field[answer.size()] == ' ') << field;
            } else {
                // What is left must be a quantum; a new kind without a branch of its own stops the
                // test here.
                ASSERT_EQ(kind, "quantum");
                const int worker = q["worker"];
                const std::string field = cells(screen, 12 + worker, 66, 3);
                // The number is padded on the right: "30 " is cut at the blank to "30". Without a
                // blank, find gives npos and the whole field is taken.
                EXPECT_EQ(std::to_string(q["answer"].get<int>()), field.substr(0, field.find(' '))) << field;
            }
        }
    }
    // The quantum kind hangs on the keys of seeds 7 and 8: a run without keys changes no quantum,
    // and the test of 40 seeds below expects no such question there.
    EXPECT_EQ(kinds, (std::set<std::string>{"buffer", "state", "turns", "quantum"}));
}

// The label, not what an earlier longer one left behind it.
TEST(Worksheet, StateIsTheLabelAtTheFieldsStart) {
    // "Активен " written over "Остановлен" covers eight of its ten letters and leaves "ен", the
    // first case. The last case is no known label and begins with blanks: it must come back
    // trimmed, not replaced or refused.
    const struct {
        const char* cells;
        const char* label;
    } kCases[] = {
        {"Активен ен ", "Активен"},   {"Ожидание н ", "Ожидание"},     {"Остановлен ", "Остановлен"},
        {"Время вышло", "Время вышло"}, {"Не запущен ", "Не запущен"}, {"Активен    ", "Активен"},
        {"  что-то   ", "что-то"},
    };
    for (const auto& c : kCases) {
        platform::machine::PageSnapshot page{};
        const std::vector<std::string> chars = codePoints(c.cells);
        // The same cells are put in each worker's row in turn, on a page otherwise zero, so a
        // reader that looked in a wrong row would find nothing there.
        for (int worker = 0; worker < 4; ++worker) {
            // A row is 80 cells of two bytes, the character first, hence 160 and the factor 2. Row
            // and column lose 1 because they count from 1: worker 0's field begins at 4 * 160 + 65
            // * 2 = 770. The attribute bytes stay 0.
            for (std::size_t i = 0; i < chars.size(); ++i)
                page[(worker + 5 - 1) * 160 + (66 - 1 + i) * 2] = static_cast<std::uint8_t>(
                    platform::cp866::fromUnicode(decoded(chars[i])));
            EXPECT_EQ(teaching::stateShown(page, worker), c.label) << c.cells << " worker " << worker;
        }
    }
}

TEST(Worksheet, QuestionsFollowTheSeedAndItsKeys) {
    std::set<std::string> seen;
    for (std::uint64_t seed = 0; seed < 100; ++seed) {
        const std::vector<std::string> args{"--seed", std::to_string(seed)};
        // Seed 0 is written into the text for every seed on purpose. With the real seed the texts
        // would differ by that number alone, and the check for repeated questions would prove
        // nothing.
        const std::string text = teaching::json(0, questionsOf(args), false);
        EXPECT_TRUE(seen.insert(text).second) << "seed " << seed << " repeats another's questions";
        // A second preview in the same process must give the same questions: nothing may be left
        // over from the first.
        EXPECT_EQ(text, teaching::json(0, questionsOf(args), false));
    }
    // The same run gives the same file; its answers come from the run.
    const SheetRun a = runWith("same-a", 11), b = runWith("same-b", 11);
    // Two separate runs in two directories, compared as bytes, so the order of fields and the
    // spacing count too.
    EXPECT_EQ(a.worksheetText, b.worksheetText);
    EXPECT_NE(a.worksheetText, runWith("other", 12).worksheetText);
    // Keys that change a quantum early give the preview quanta that change,
    // and questions about them.
    int quanta = 0;
    // One such question among the 20 seeds is enough: the keys make it possible for a quantum to
    // be asked about but do not force it for each seed.
    for (std::uint64_t seed = 0; seed < 20; ++seed)
        for (const teaching::Question& q : questionsOf({"--seed", std::to_string(seed), "--key", "8:1", "--key", "30:2",
                                                        "--key", "52:3", "--key", "75:4", "--key", "98:1"}))
            quanta += q.kind == teaching::Kind::quantum;
    EXPECT_GT(quanta, 0);
}

// What a student reads at a moment, from the page's cells as the run left
// them and the turns the timeline shows: the answer copied from the screen.
class Reading final : public record::View {
public:
    // Beginnings are kept by worker, and pages by second through the test's probes. The answers
    // below can be read only after the run has filled both.
    void turn(const record::Turn& t) override { begins[record::workerIndex(t.worker)].push_back(t.begin); }
    std::vector<record::Time> begins[4];
    std::map<int, platform::machine::PageSnapshot> pages;

    // Here the column comes before the row, the other way round from cells() above. A second
    // without a stored page throws.
    std::string text(int second, int column, int row, int width) const {
        std::string out;
        for (int c = column; c < column + width; ++c)
            platform::machine::appendUtf8(out, platform::machine::cellChar(pages.at(second), c, row));
        return out;
    }
    std::string answer(const teaching::Question& q, int second) const {
        switch (q.kind) {
            case teaching::Kind::buffer: {
                // The fill field: a percentage of the 13 places at column 54.
                const double percent = std::stod(text(second, 54, 20 + q.subject, 6));
                // Turns the percentage back into a whole number of items, rounding to the nearest
                // because the screen's figure is itself rounded: 46 % gives 5.98 + 0.5 = 6.48, cut
                // to 6. Plain truncation would give 5.
                return std::to_string(static_cast<int>(percent * 13 / 100 + 0.5));
            }
            case teaching::Kind::state: {
                const std::string field = text(second, 66, q.subject + 5, 11);
                for (const std::string& label : kLabels)
                    if (field.rfind(label, 0) == 0 && (field.size() == label.size() || field[label.size()] == ' '))
                        return label;
                // A text that is none of the labels is returned as it stands, so two readings can
                // still be compared.
                return field;
            }
            case teaching::Kind::turns: {
                int n = 0;
                // Counts beginnings up to and including the moment, the same rule as turnsInTrace;
                // the comparison adds 0 or 1.
                for (record::Time b : begins[q.subject]) n += b <= ns(second);
                return std::to_string(n);
            }
            // The way through a number drops the padding, so "30 " becomes "30".
            case teaching::Kind::quantum: return std::to_string(std::stoi(text(second, 66, 12 + q.subject, 3)));
        }
        return {};
    }
};

// Over 40 seeds without keys: the screen at a question's asking is seldom its
// answer, no answer of a kind is most of that kind's, and no quantum is asked
// about where none changes.
TEST(Worksheet, TheScreenAtTheAskingIsSeldomTheAnswer) {
    int questions = 0, copied = 0;
    std::map<std::string, std::map<std::string, int>> answers;  // by kind
    for (std::uint64_t seed = 1; seed <= 40; ++seed) {
        SCOPED_TRACE("seed " + std::to_string(seed));
        sim::Options options;
        options.args = {"a", kSample};
        options.seed = seed;
        // The run goes one second past the last possible question, so that the probe of that
        // second still fires before the stop.
        options.until = sim::fromSeconds(teaching::kLatestSecond + 1);
        // Taken before the probes are added to the same options, so the preview does not run them.
        const std::vector<teaching::Question> qs = sim::previewedQuestions(options);
        Reading reading;
        // Every second is kept, since each question is read twice, at its asking and at its
        // moment. The second is captured by value because the loop is over when the probe runs;
        // the reading by reference, as it outlives the run.
        for (int s = 0; s <= teaching::kLatestSecond; ++s)
            options.probes.push_back(
                {sim::fromSeconds(s), [&reading, s] { reading.pages[s] = platform::machine::snapshotPage(); }});
        record::RunModel model;
        model.addView(reading);
        // The recorder is a global pointer to a model that lives only for this pass of the loop,
        // so it is set just around the run and cleared before the model goes away.
        platform::events::recorder = &model;
        sim::run(options, [] { zolt::runProgram(); });
        platform::events::recorder = nullptr;
        model.finish(platform::events::now());
        int previous = 0;
        for (const teaching::Question& q : qs) {
            SCOPED_TRACE(teaching::json(seed, {q}, false));
            // Asked ahead of its moment, once the one before is over.
            EXPECT_EQ(q.asked, q.seconds - teaching::kAskAhead);
            // Equality is allowed: a question may be asked at the very moment the one before is
            // answered.
            EXPECT_GE(q.asked, previous);
            previous = q.seconds;
            const std::string kind = teaching::kKindNames[static_cast<int>(q.kind)];
            EXPECT_NE(kind, "quantum");
            const std::string answer = reading.answer(q, q.seconds);
            ++questions;
            // Counts the questions that a student could answer by copying the screen at the
            // asking, because the same reading gives the same text at both moments.
            copied += reading.answer(q, q.asked) == answer;
            ++answers[kind][answer];
        }
    }
    // 40 seeds with 8 questions each. It is fatal because the shares below mean nothing over
    // another number.
    ASSERT_EQ(questions, 320);
    // At most a third, in whole numbers to avoid rounding: 106 copied of 320 pass, 107 do not.
    EXPECT_LE(copied * 3, questions) << copied << " of " << questions << " copied from the screen";
    for (const auto& [kind, counts] : answers) {
        int all = 0, most = 0;
        std::string which;
        for (const auto& [answer, n] : counts) {
            all += n;
            if (n > most) most = n, which = answer;
        }
        // The commonest answer may have at most 40 % of its kind: 40 of 100 pass, 41 do not. Above
        // that, guessing the same answer each time would pay.
        EXPECT_LE(most * 10, all * 4) << kind << ": " << which << " answers " << most << " of " << all;
    }
}

TEST(Worksheet, FileShape) {
    const SheetRun r = runWith("shape", 5);
    const json& w = r.worksheet;
    ASSERT_TRUE(w.is_object());
    // Only the seed and the questions: a run with the program's own constants has no "variant"
    // member.
    EXPECT_EQ(w.size(), 2u);
    EXPECT_EQ(w["seed"], 5);
    ASSERT_TRUE(w["questions"].is_array());
    EXPECT_EQ(w["questions"].size(), 8u);
    int last = 0;
    for (const auto& q : w["questions"]) {
        SCOPED_TRACE(q.dump());
        const int t = q["t"];
        // Strictly later than the one before, and later than 0 for the first, so no two questions
        // share a moment.
        EXPECT_GT(t, last);
        EXPECT_LE(t, teaching::kLatestSecond);
        last = t;
        const std::string kind = q["kind"];
        const char* subject = kind == "buffer" ? "buffer" : "worker";
        // The seven are t, asked, kind, the buffer or worker, the two texts and the answer. A new
        // field must be counted here.
        EXPECT_EQ(q.size(), 7u);
        EXPECT_LE(q["asked"].get<int>(), t);
        ASSERT_TRUE(q[subject].is_number_integer());
        // Buffers are numbered from 1 to 2, workers from 0 to 3.
        EXPECT_GE(q[subject].get<int>(), kind == "buffer" ? 1 : 0);
        EXPECT_LE(q[subject].get<int>(), kind == "buffer" ? 2 : 3);
        EXPECT_TRUE(q["text_ru"].is_string() && q["text_en"].is_string());
        EXPECT_NE(q["text_ru"].get<std::string>().find(std::to_string(t)), std::string::npos);
        EXPECT_EQ(q["answer"].is_string(), kind == "state");
        if (kind != "state") {
            EXPECT_GE(q["answer"].get<int>(), 0);
        }
    }
    // The page's questions are the worksheet's, without the answers.
    json page = json::parse(teaching::json(5, questionsOf({"--seed", "5"}), false)), sheet = w;
    // With the answers taken out, the file must equal what is made without them. The two are
    // compared as parsed values, so spacing and the order of fields do not matter.
    for (auto& q : sheet["questions"]) q.erase("answer");
    EXPECT_EQ(page, sheet);
}

// A run too short for the questions, or a place another output takes, is
// refused before anything is written.
TEST(Worksheet, Refusals) {
    // One directory serves all the cases and must stay empty throughout, so a file left by one
    // case fails that case and those after it.
    const fs::path dir = scratch::freshDir("refused");
    const std::string sheet = (dir / "sheet.json").string();
    const struct {
        std::vector<std::string> args;
        const char* message;
    } kCases[] = {
        {{"--until", "100"}, "zolt-sim: --worksheet: t="},
        {{"--key", "20:Esc"}, "zolt-sim: --worksheet: t="},
        {{"--trace", sheet}, "is also the file of --worksheet"},
        {{"--png", "5:" + sheet}, "is also the file of --worksheet"},
        {{"--cast", kSample}, "is the text file"},
        {{"--worksheet", sheet + ".2"}, "--worksheet is given twice"},
    };
    for (const auto& c : kCases) {
        std::vector<std::string> args{"--worksheet", sheet};
        args.insert(args.end(), c.args.begin(), c.args.end());
        args.insert(args.end(), {"--until", "200", "--", "a", kSample});
        // A case with its own --until would otherwise give the option twice. The last five
        // arguments are --until, 200, --, a and the sample, so this range removes the first two of
        // them.
        if (c.args[0] == "--until") args.erase(args.end() - 5, args.end() - 3);
        const simtest::SimRun r = simtest::runSim(ZOLT_SIM_BINARY, args);
        SCOPED_TRACE(r.err);
        EXPECT_EQ(r.status, 2);
        EXPECT_NE(r.err.find(c.message), std::string::npos);
        EXPECT_TRUE(scratch::namesIn(dir).empty());
    }
}

// The file's ending gives the format; another ending, or --lang with the
// JSON that holds both languages, is refused before anything is written.
TEST(Worksheet, TheNameGivesTheFormat) {
    const char* kFormats = ".json (JSON), .xml (Moodle XML), .gift (GIFT) or .html (a sheet to print)";
    const struct {
        const char* name;
        std::vector<std::string> args;
        const char* message;  // nullptr: written, beginning with `begins`
        const char* begins = nullptr;
    } kCases[] = {
        {"sheet.txt", {}, kFormats},
        {"sheet", {}, kFormats},
        {"sheet.json.bak", {}, kFormats},
        {"sheet.json", {"--lang", "ru"}, "--lang: a JSON worksheet holds both languages"},
        {"-", {"--lang", "en"}, "--lang: a JSON worksheet (standard output) holds both languages"},
        {"sheet.JSON", {}, nullptr, "{\"seed\": 5, \"questions\": [\n"},
        {"Sheet.Xml", {"--lang", "ru"}, nullptr, "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"},
        {"sheet.gift", {}, nullptr, "// zolt worksheet, seed 5\n"},
        {"sheet.html", {"--lang", "ru"}, nullptr, "<!DOCTYPE html>\n<html lang=\"ru\">\n"},
    };
    // The ending is matched without regard to case: "sheet.JSON" and "Sheet.Xml" are written. Only
    // the last ending counts, so "sheet.json.bak" is refused although it contains a known one.
    for (const auto& c : kCases) {
        SCOPED_TRACE(c.name);
        const fs::path dir = scratch::freshDir("named");
        std::vector<std::string> args{"--seed", "5", "--until", "121", "--worksheet",
                                      c.name == std::string("-") ? "-" : (dir / c.name).string()};
        args.insert(args.end(), c.args.begin(), c.args.end());
        args.insert(args.end(), {"--", "a", kSample});
        const simtest::SimRun r = simtest::runSim(ZOLT_SIM_BINARY, args);
        if (!c.message) {
            EXPECT_EQ(r.status, 3) << r.err;
            // Only the file's beginning is compared, which is enough to tell the four formats
            // apart and to see the language of the printed sheet.
            EXPECT_EQ(scratch::readFile(dir / c.name).rfind(c.begins, 0), 0u);
            continue;
        }
        EXPECT_EQ(r.status, 2);
        EXPECT_NE(r.err.find(c.message), std::string::npos) << r.err;
        EXPECT_EQ(std::count(r.err.begin(), r.err.end(), '\n'), 1) << r.err;
        EXPECT_TRUE(scratch::namesIn(dir).empty());
    }
}

}  // namespace

namespace {

// zolt-sim with a question set written in `dir`.
simtest::SimRun runSet(const fs::path& dir, const std::string& set, std::vector<std::string> args) {
    // The stream is a temporary, destroyed at the end of this statement, so the set is flushed and
    // closed before zolt-sim opens it.
    std::ofstream(dir / "set.json") << set;
    args.insert(args.begin(), {"--questions", (dir / "set.json").string(), "--worksheet", (dir / "out.json").string()});
    args.insert(args.end(), {"--", "a", kSample});
    return simtest::runSim(ZOLT_SIM_BINARY, args);
}

// The worksheet's questions without their answers: a set as a teacher
// writes one.
std::string withoutAnswers(json sheet) {
    // The sheet came in by value, so the caller's worksheet keeps its answers.
    for (auto& q : sheet["questions"]) q.erase("answer");
    return sheet.dump(1);
}

TEST(QuestionSet, AWorksheetWithoutAnswersIsGradedAsItWas) {
    // The seed travels inside the set, which is why it is not given again below. The keys do not,
    // so they must be repeated, or the second run would be another one with other answers.
    for (const std::vector<std::string>& keys : {std::vector<std::string>{}, {"--key", "6:1", "--key", "40:P"}}) {
        const SheetRun generated = runWith("generated", 7, keys);
        const fs::path dir = scratch::freshDir("set");
        std::vector<std::string> args{"--until", "121"};
        args.insert(args.end(), keys.begin(), keys.end());
        const simtest::SimRun r = runSet(dir, withoutAnswers(generated.worksheet), args);
        EXPECT_EQ(r.status, 3) << r.err;
        EXPECT_EQ(scratch::readFile(dir / "out.json"), generated.worksheetText);
    }
}

TEST(QuestionSet, ATeachersOwnMomentsKindsAndWords) {
    const fs::path dir = scratch::freshDir("teacher");
    // The moments go up to 201 s, so this run lasts until 202 s instead of the 121 s used
    // elsewhere.
    const simtest::SimRun r = runSet(dir, R"({"id": "week-3", "seed": 3, "questions": [
        {"t": 30, "kind": "quantum", "worker": 1},
        {"asked": 32, "t": 50, "kind": "state", "worker": 3, "text_en": "Consumer 2 at 50 s?"},
        {"t": 200, "kind": "turns", "worker": 0}, {"t": 201, "kind": "buffer", "buffer": 2}]})",
                                     {"--until", "202", "--at", "50"});
    ASSERT_EQ(r.status, 3) << r.err;
    const json out = json::parse(scratch::readFile(dir / "out.json"));
    EXPECT_EQ(out["id"], "week-3");
    EXPECT_EQ(out["seed"], 3);
    const json& qs = out["questions"];
    ASSERT_EQ(qs.size(), 4u);
    // Without "asked", as the generated ones are asked: ahead, after the one before.
    EXPECT_EQ(qs[0]["asked"], 25);
    EXPECT_EQ(qs[1]["asked"], 32);
    EXPECT_EQ(qs[2]["asked"], 195);
    EXPECT_EQ(qs[3]["asked"], 200);
    // No key was pressed, so worker 1 still has the quantum of 30 it started with.
    EXPECT_EQ(qs[0]["answer"], 30);
    // The English text given in the set is kept; the Russian one was left out and is filled in,
    // naming the moment.
    EXPECT_EQ(qs[1]["text_en"], "Consumer 2 at 50 s?");
    EXPECT_NE(qs[1]["text_ru"].get<std::string>().find("50"), std::string::npos);
    const std::string field = cells(screens(r.out).at("50"), 8, 66, 11);
    EXPECT_EQ(field.rfind(qs[1]["answer"].get<std::string>(), 0), 0u) << field;
    EXPECT_TRUE(qs[2]["answer"].is_number_integer() && qs[3]["answer"].is_number_integer());
}

// A student's seed: the stated hash of the id and the name, another for
// another name.
TEST(QuestionSet, StudentsSeeds) {
    // Fixed numbers hold the hash in place: if it changed, the same student would get another run,
    // and sheets handed out before could no longer be graded by name.
    EXPECT_EQ(teaching::studentSeed("questions", "Anna"), 6248572642984227094ull);
    EXPECT_EQ(teaching::studentSeed("questions", "Аня"), 8045203233537800063ull);
    EXPECT_EQ(teaching::studentSeed("week-3", "Anna"), 2677123827143016351ull);
    // Without a set, or with the seed "any", the name is hashed with the id "questions", even if
    // the set has an id of its own. Only "per-student" uses the set's id. A number in the set wins
    // over the name: the last case stays 5 for Anna.
    const struct {
        std::string set;  // empty: the generated questions
        std::string student;
        std::uint64_t seed;
    } kCases[] = {
        {"", "Anna", 6248572642984227094ull},
        {"", "Аня", 8045203233537800063ull},
        {R"({"id": "week-3", "seed": "per-student", "questions": [{"t": 9, "kind": "buffer", "buffer": 1}]})", "Anna",
         2677123827143016351ull},
        {R"({"id": "week-3", "seed": "any", "questions": [{"t": 9, "kind": "buffer", "buffer": 1}]})", "Anna",
         6248572642984227094ull},
        {R"({"seed": 5, "questions": [{"t": 9, "kind": "buffer", "buffer": 1}]})", "Anna", 5},
    };
    for (const auto& c : kCases) {
        SCOPED_TRACE(c.set + " " + c.student);
        const fs::path dir = scratch::freshDir("student");
        const std::vector<std::string> args{"--until", "121", "--student", c.student};
        simtest::SimRun r;
        if (c.set.empty()) {
            std::vector<std::string> line{"--worksheet", (dir / "out.json").string()};
            line.insert(line.end(), args.begin(), args.end());
            line.insert(line.end(), {"--", "a", kSample});
            r = simtest::runSim(ZOLT_SIM_BINARY, line);
        } else {
            r = runSet(dir, c.set, args);
        }
        ASSERT_EQ(r.status, 3) << r.err;
        EXPECT_EQ(json::parse(scratch::readFile(dir / "out.json"))["seed"], c.seed);
    }
}

// Every fault is refused in one line that says what and where, with status 2
// and no file written.
TEST(QuestionSet, FaultsAreRefused) {
    // A question without fault, put into the sets below so that the fault under test is the one
    // reported.
    const std::string q = R"({"t": 9, "kind": "buffer", "buffer": 1})";
    const struct {
        std::string set;
        std::vector<std::string> args;
        const char* message;
    } kCases[] = {
        {"{\"questions\": [\n  " + q + ",\n  {\"t\": 20, kind}]}", {}, "parse error at line 3, column 13: syntax error"},
        {"", {}, "parse error at line 1, column 1"},
        {"[]", {}, "the set: expected an object with \"questions\""},
        {R"({"questions": []})", {}, "the set \"questions\": expected a list of 1 to 100 questions"},
        {R"({"questions": [{"t": 9, "kind": "size", "buffer": 1}]})", {},
         "question 1 \"kind\": expected buffer, state, turns or quantum, not '\"size\"'"},
        {R"({"questions": [{"kind": "state", "worker": 1}]})", {}, "question 1 \"t\": missing"},
        {R"({"questions": [{"t": 9, "kind": "state"}]})", {}, "question 1 \"worker\": missing"},
        {R"({"questions": [{"t": 9, "kind": "state", "worker": 4}]})", {},
         "question 1 \"worker\": expected a whole number from 0 to 3, not '4'"},
        {R"({"questions": [{"t": 9, "kind": "buffer", "buffer": 3}]})", {}, "question 1 \"buffer\": expected a whole number from 1 to 2"},
        {R"({"questions": [{"t": 9, "kind": "buffer", "worker": 1}]})", {}, "question 1: unknown field 'worker'"},
        {R"({"questions": [{"t": 9.5, "kind": "buffer", "buffer": 1}]})", {}, "question 1 \"t\": expected a whole number from 0 to 3600, not '9.5'"},
        {R"({"questions": [{"t": 9, "asked": 10, "kind": "buffer", "buffer": 1}]})", {},
         "question 1 \"asked\": expected a whole number from 0 to 9, not '10'"},
        {"{\"questions\": [" + q + ", " + q + "]}", {}, "question 2 \"t\": expected a moment after the question before's (9 s), not 9"},
        {R"({"questions": [{"t": 9, "kind": "buffer", "buffer": 1}, {"t": 20, "asked": 8, "kind": "turns", "worker": 0}]})",
         {}, "question 2 \"asked\": expected a whole number from 9 to 20, not '8'"},
        {R"({"questions": [{"t": 9, "kind": "buffer", "buffer": 1, "answer": 0}]})", {},
         "question 1: a set has no answers: the run gives them"},
        {R"({"questions": [{"t": 9, "kind": "state", "worker": 1, "text_en": ""}]})", {},
         "question 1 \"text_en\": expected a text of 1 to 500 bytes"},
        {"{\"questions\": [" + q + "], \"answers\": 1}", {}, "the set: unknown field 'answers'"},
        {"{\"id\": \"week 3\", \"questions\": [" + q + "]}", {}, "the set \"id\": expected letters, digits"},
        {"{\"seed\": \"per-student\", \"questions\": [" + q + "]}", {}, "the set \"seed\": \"per-student\" needs the set's \"id\""},
        {"{\"seed\": -1, \"questions\": [" + q + "]}", {}, "the set \"seed\": expected a whole number from 0 to"},
        {"{\"id\": \"w\", \"seed\": \"per-student\", \"questions\": [" + q + "]}", {}, "has a seed per student: give --student NAME"},
        {"{\"seed\": 4, \"questions\": [" + q + "]}", {"--seed", "5"}, "--seed 5: the set '"},
        {"{\"questions\": [" + q + "]}", {"--seed", "5", "--student", "Anna"}, "--seed and --student: the student's name"},
        {"{\"questions\": [" + q + "]}", {"--student", ""}, "bad student '': --student takes a name of 1 to 100 characters"},
        {"{\"questions\": [" + q + "]}", {"--student", std::string(101, 'a')}, "--student takes a name of 1 to 100 characters"},
        {"{\"questions\": [" + q + "]}", {"--student", "a\tb"}, "bad student 'a^Ib'"},
        {R"({"questions": [{"t": 130, "kind": "buffer", "buffer": 1}]})", {}, "--worksheet: t=130 is after the end of the run"},
    };
    for (const auto& c : kCases) {
        SCOPED_TRACE(c.set);
        const fs::path dir = scratch::freshDir("faulty");
        std::vector<std::string> args{"--until", "121"};
        args.insert(args.end(), c.args.begin(), c.args.end());
        const simtest::SimRun r = runSet(dir, c.set, args);
        EXPECT_EQ(r.status, 2);
        EXPECT_NE(r.err.find(c.message), std::string::npos) << r.err;
        EXPECT_EQ(std::count(r.err.begin(), r.err.end(), '\n'), 1) << r.err;
        // Only the output is looked for, as the directory also holds the set that runSet wrote.
        EXPECT_FALSE(fs::exists(dir / "out.json"));
    }
    // The set's file itself.
    const fs::path dir = scratch::freshDir("files");
    const std::string set = (dir / "set.json").string();
    std::ofstream(dir / "set.json") << "{\"questions\": [" + q + "]}";
    const struct {
        std::vector<std::string> args;
        const char* message;
    } kFiles[] = {
        {{"--questions", dir.string(), "--worksheet", (dir / "o").string()}, "' is a folder"},
        {{"--questions", (dir / "none").string(), "--worksheet", (dir / "o").string()}, "cannot read '"},
        {{"--questions", set, "--worksheet", set}, "--worksheet: '" },
        {{"--questions", set}, "--questions needs --worksheet FILE"},
        {{"--questions", set, "--questions", set, "--worksheet", (dir / "o").string()}, "--questions is given twice"},
    };
    for (const auto& c : kFiles) {
        std::vector<std::string> args = c.args;
        args.insert(args.end(), {"--until", "121", "--", "a", kSample});
        const simtest::SimRun r = simtest::runSim(ZOLT_SIM_BINARY, args);
        SCOPED_TRACE(r.err);
        EXPECT_EQ(r.status, 2);
        EXPECT_NE(r.err.find(c.message), std::string::npos);
        EXPECT_FALSE(fs::exists(dir / "o"));
    }
    // After all the cases the set still holds exactly what was written, including the case that
    // named it as the worksheet.
    EXPECT_EQ(scratch::readFile(dir / "set.json"), "{\"questions\": [" + q + "]}");
}

}  // namespace
