// zolt-sim's --png, --png-aspect, --cast and --wav, run as a user runs them
// and read back with libraries of their own: the pictures against the page
// and the console font, the recording played into a terminal emulator, the
// sound against the synthesizer.
#include <gtest/gtest.h>
#include <png.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>
#include <zlib.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <nlohmann/json.hpp>
#include <sstream>
#include <string>
#include <vector>

#include "control/program.h"
#include "outputs/sound/synth.h"
#include "platform/pc_model.h"
#include "outputs/picture/screen_png.h"
#include "machines/sim/sim.h"
#include "read_file.h"
#include "run_sim.h"
#include "scratch_files.h"
#include "vterm_emulator.h"

namespace {

namespace fs = std::filesystem;
namespace pm = platform::machine;

const char* const kSample = ZOLT_SAMPLES_DIR "/threads.txt";

using Result = simtest::SimRun;
using testsupport::readFile;

// Runs zolt-sim in `dir` with these arguments.
Result runSim(const fs::path& dir, const std::vector<std::string>& args) {
    simtest::SimOptions o;
    o.dir = dir.string();
    return simtest::runSim(ZOLT_SIM, args, o);
}

fs::path freshDir(const std::string& name) {
    const fs::path dir = fs::path(::testing::TempDir()) / ("zolt_outputs_" + name + "_" + std::to_string(::getpid()));
    fs::remove_all(dir);
    fs::create_directories(dir);
    return dir;
}

struct Rgb {
    int r, g, b;
    bool operator==(const Rgb&) const = default;
};

// The CGA colours as the PC's colour text mode shows them.
constexpr Rgb kCga[16] = {{0, 0, 0},       {0, 0, 170},     {0, 170, 0},     {0, 170, 170},
                          {170, 0, 0},     {170, 0, 170},   {170, 85, 0},    {170, 170, 170},
                          {85, 85, 85},    {85, 85, 255},   {85, 255, 85},   {85, 255, 255},
                          {255, 85, 85},   {255, 85, 255},  {255, 255, 85},  {255, 255, 255}};

struct Png {
    int width = 0, height = 0;
    std::vector<unsigned char> rgb;
    Rgb at(int x, int y) const {
        const unsigned char* p = &rgb[(static_cast<std::size_t>(y) * width + x) * 3];
        return {p[0], p[1], p[2]};
    }
};

Png readPng(const fs::path& path) {
    png_image image{};
    image.version = PNG_IMAGE_VERSION;
    Png out;
    if (!png_image_begin_read_from_file(&image, path.c_str())) return out;
    image.format = PNG_FORMAT_RGB;
    out.rgb.resize(PNG_IMAGE_SIZE(image));
    if (!png_image_finish_read(&image, nullptr, out.rgb.data(), 0, nullptr)) return out;
    out.width = static_cast<int>(image.width);
    out.height = static_cast<int>(image.height);
    return out;
}

// The 16 rows of the console font's glyph for code point u, read straight from
// the PSF1 file: the glyph bitmaps, then per glyph its code points up to FFFFh.
std::vector<unsigned char> fontGlyph(char32_t u) {
    gzFile f = gzopen(ZOLT_FONT, "rb");
    std::string data;
    char buf[4096];
    for (int n; f && (n = gzread(f, buf, sizeof buf)) > 0;) data.append(buf, n);
    if (f) gzclose(f);
    if (data.size() < 4 || static_cast<unsigned char>(data[0]) != 0x36) return {};
    const int count = (data[2] & 1) ? 512 : 256, height = data[3];
    std::size_t pos = 4 + static_cast<std::size_t>(count) * height;
    for (int glyph = 0; glyph < count && pos + 1 < data.size(); pos += 2) {
        const unsigned v = static_cast<unsigned char>(data[pos]) | static_cast<unsigned char>(data[pos + 1]) << 8;
        if (v == 0xFFFF) {
            ++glyph;
        } else if (v == u) {
            const auto first = data.begin() + 4 + static_cast<std::ptrdiff_t>(glyph) * height;
            return {first, first + height};
        }
    }
    return {};
}

// The run the outputs come from, also run here on the machine itself.
constexpr double kPictureAt = 20, kEscAt = 30;

sim::Outcome runHere(std::vector<sim::Probe> probes = {}) {
    sim::Options o;
    o.args = {"a", kSample};
    o.until = sim::fromSeconds(86400);
    sim::pressKey(o, kEscAt, 0x01);
    o.probes = std::move(probes);
    return sim::run(o, [] { zolt::runProgram(); });
}

class Outputs : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        dir = new fs::path(freshDir("run"));
        const std::string at = std::to_string(kPictureAt);
        result = new Result(runSim(*dir, {"--key", std::to_string(kEscAt) + ":Esc", "--png", at + ":screen.png",
                                          "--png", at + ":again.png", "--cast", "run.cast", "--wav", "run.wav",
                                          "--", "a", kSample}));
        aspect = new Result(runSim(*dir, {"--key", std::to_string(kEscAt) + ":Esc", "--png-aspect", "--png",
                                          at + ":aspect.png", "--", "a", kSample}));
        page = new pm::PageSnapshot{};
        screens = new std::map<double, pm::PageSnapshot>;
        std::vector<sim::Probe> probes{{sim::fromSeconds(kPictureAt), [] { *page = pm::snapshotPage(); }}};
        for (double t = 0.5; t < kEscAt + 5; t += 0.77)
            probes.push_back({sim::fromSeconds(t), [t] { (*screens)[t] = pm::snapshotPage(); }});
        outcome = new sim::Outcome(runHere(probes));
    }
    static void TearDownTestSuite() {
        fs::remove_all(*dir);
        delete dir;
        delete result;
        delete aspect;
        delete page;
        delete screens;
        delete outcome;
    }

    // The pixels of cell (column, row), 1-based, of a 720x400 picture.
    static Rgb cellPixel(const Png& png, int column, int row, int x, int y) {
        return png.at((column - 1) * 9 + x, (row - 1) * 16 + y);
    }

    static inline fs::path* dir = nullptr;
    static inline Result* result = nullptr;
    static inline Result* aspect = nullptr;
    static inline pm::PageSnapshot* page = nullptr;  // at kPictureAt
    static inline std::map<double, pm::PageSnapshot>* screens = nullptr;  // through the run
    static inline sim::Outcome* outcome = nullptr;
};

TEST_F(Outputs, RunEndsAsUsual) {
    EXPECT_EQ(result->status, 0) << result->err;
    EXPECT_EQ(result->err, "");
    ASSERT_TRUE(outcome->exited);
    EXPECT_EQ(outcome->exitCode, 0);
    // Only the finished files are left.
    std::vector<std::string> names;
    for (const auto& entry : fs::directory_iterator(*dir)) names.push_back(entry.path().filename());
    std::sort(names.begin(), names.end());
    EXPECT_EQ(names, (std::vector<std::string>{"again.png", "aspect.png", "run.cast", "run.wav", "screen.png"}));
}

TEST_F(Outputs, PictureIsTheScreenInVgaTextMode) {
    const Png png = readPng(*dir / "screen.png");
    ASSERT_EQ(png.width, 720);
    ASSERT_EQ(png.height, 400);
    // Every pixel is the foreground or the background of its cell.
    for (int row = 1; row <= 25; ++row) {
        for (int column = 1; column <= 80; ++column) {
            const std::uint8_t a = pm::cellAttr(*page, column, row);
            for (int y = 0; y < 16; ++y)
                for (int x = 0; x < 9; ++x) {
                    const Rgb p = cellPixel(png, column, row, x, y);
                    ASSERT_TRUE(p == kCga[a & 15] || p == kCga[(a >> 4) & 7])
                        << "column " << column << " row " << row << " pixel " << x << "," << y;
                }
        }
    }
    // Known cells: a space on cyan left of the panels, the corner of panel
    // "Процесс 1" in magenta on light grey.
    EXPECT_EQ(pm::cellAttr(*page, 1, 2), 0x37);
    for (int y = 0; y < 16; ++y)
        for (int x = 0; x < 9; ++x) ASSERT_EQ(cellPixel(png, 1, 2, x, y), kCga[3]);
    ASSERT_EQ(pm::cellChar(*page, 2, 2), 0xDA);
    EXPECT_EQ(cellPixel(png, 2, 2, 8, 7), kCga[5]);  // the corner's top line reaches the cell's edge
    EXPECT_EQ(cellPixel(png, 2, 2, 0, 0), kCga[7]);
}

TEST_F(Outputs, GlyphIsTheConsoleFontsOwn) {
    const Png png = readPng(*dir / "screen.png");
    ASSERT_EQ(png.width, 720);
    // Column 17 of row 2: the "П" of "Процесс 1", magenta on light grey.
    ASSERT_EQ(pm::cellChar(*page, 17, 2), 0x8F);
    ASSERT_EQ(pm::cellAttr(*page, 17, 2), 0x75);
    const std::vector<unsigned char> glyph = fontGlyph(U'П');
    ASSERT_EQ(glyph.size(), 16u);
    for (int y = 0; y < 16; ++y) {
        for (int x = 0; x < 8; ++x)
            EXPECT_EQ(cellPixel(png, 17, 2, x, y), (glyph[y] & (0x80 >> x)) ? kCga[5] : kCga[7])
                << "pixel " << x << "," << y;
        EXPECT_EQ(cellPixel(png, 17, 2, 8, y), kCga[7]) << "ninth column of row " << y;
    }
}

TEST_F(Outputs, NinthColumnRepeatsTheEighthForLineDrawingOnly) {
    const Png png = readPng(*dir / "screen.png");
    ASSERT_EQ(png.width, 720);
    int lineDrawing = 0, others = 0;
    for (int row = 1; row <= 25; ++row) {
        for (int column = 1; column <= 80; ++column) {
            const std::uint8_t c = pm::cellChar(*page, column, row), a = pm::cellAttr(*page, column, row);
            const bool repeats = c >= 0xC0 && c <= 0xDF;
            (repeats ? lineDrawing : others)++;
            for (int y = 0; y < 16; ++y) {
                const Rgb ninth = cellPixel(png, column, row, 8, y);
                if (repeats)
                    ASSERT_EQ(ninth, cellPixel(png, column, row, 7, y)) << "column " << column << " row " << row;
                else
                    ASSERT_EQ(ninth, kCga[(a >> 4) & 7]) << "column " << column << " row " << row;
            }
        }
    }
    EXPECT_GT(lineDrawing, 100);  // the panels' frames
    EXPECT_GT(others, 100);
}

TEST_F(Outputs, PicturesAreRepeatable) {
    const std::string first = readFile(*dir / "screen.png");
    EXPECT_FALSE(first.empty());
    EXPECT_EQ(first, readFile(*dir / "again.png"));
    const fs::path other = freshDir("repeat");
    ASSERT_EQ(runSim(other, {"--key", std::to_string(kEscAt) + ":Esc", "--png",
                             std::to_string(kPictureAt) + ":screen.png", "--", "a", kSample})
                  .status,
              0);
    EXPECT_EQ(first, readFile(other / "screen.png"));
    fs::remove_all(other);
}

// The last screen: the page after the program's final writes, also at the
// end time itself.
TEST_F(Outputs, PictureAtEndIsTheLastScreen) {
    char endTime[32];
    std::snprintf(endTime, sizeof endTime, "%.17g", sim::toSeconds(outcome->endTime));
    const fs::path other = freshDir("end");
    ASSERT_EQ(runSim(other, {"--key", std::to_string(kEscAt) + ":Esc", "--png", "end:end.png", "--png",
                             std::string(endTime) + ":then.png", "--", "a", kSample})
                  .status,
              0);
    const std::string last = picture::encodePng(picture::drawScreen(outcome->page));
    EXPECT_EQ(readFile(other / "end.png"), last);
    EXPECT_EQ(readFile(other / "then.png"), last);
    fs::remove_all(other);
}

TEST_F(Outputs, AspectPictureIsFourToThree) {
    EXPECT_EQ(aspect->status, 0) << aspect->err;
    const Png png = readPng(*dir / "aspect.png");
    EXPECT_EQ(png.width, 720);
    EXPECT_EQ(png.height, 540);
    // The plain background left of the panels keeps its colour.
    EXPECT_EQ(png.at(3, 270), kCga[3]);
}

TEST_F(Outputs, CastIsWellFormedAsciicast) {
    std::istringstream in(readFile(*dir / "run.cast"));
    std::string line;
    ASSERT_TRUE(std::getline(in, line));
    const auto header = nlohmann::json::parse(line);
    EXPECT_EQ(header["version"], 2);
    EXPECT_EQ(header["width"], 80);
    EXPECT_EQ(header["height"], 25);
    EXPECT_TRUE(header["idle_time_limit"].is_number());
    double last = 0;
    int events = 0;
    while (std::getline(in, line)) {
        const auto event = nlohmann::json::parse(line);
        ASSERT_TRUE(event.is_array() && event.size() == 3) << line;
        ASSERT_TRUE(event[0].is_number() && event[1] == "o" && event[2].is_string()) << line;
        const double t = event[0];
        ASSERT_GE(t, last) << line;
        last = t;
        ++events;
    }
    EXPECT_GT(events, 100);
    EXPECT_NEAR(last, sim::toSeconds(outcome->endTime), 1e-6);
}

TEST_F(Outputs, CastPlayedIntoATerminalShowsEveryScreenOfTheRun) {
    std::istringstream in(readFile(*dir / "run.cast"));
    std::string line;
    std::getline(in, line);
    vtest::Emulator terminal(25, 80);
    auto next = screens->begin();
    int compared = 0;
    while (std::getline(in, line)) {
        const auto event = nlohmann::json::parse(line);
        // What the terminal shows before this event is the screen up to it.
        for (; next != screens->end() && next->first < event[0].get<double>(); ++next, ++compared)
            ASSERT_EQ(vtest::comparePage(terminal, next->second, frame::ColourMode::TrueColour), "")
                << "at t=" << next->first;
        std::string out = event[2];
        terminal.write(out);
        // Positions, colours, erase and delete character, the cursor shown
        // or hidden; no repeat and nothing else.
        for (const char* cursor : {"\x1b[?25h", "\x1b[?25l"})
            for (std::size_t at; (at = out.find(cursor)) != std::string::npos;) out.erase(at, 6);
        ASSERT_EQ(vtest::strayControls(out, "HmXP"), "") << line;
    }
    EXPECT_GT(compared, 30);
    EXPECT_TRUE(terminal.contains("Процесс 1"));
    EXPECT_EQ(vtest::comparePage(terminal, outcome->page, frame::ColourMode::TrueColour), "");
    EXPECT_TRUE(terminal.cursorVisible);
}

TEST_F(Outputs, WavIsTheSynthesizersRenderingOfTheRun) {
    const std::string wav = readFile(*dir / "run.wav");
    ASSERT_GE(wav.size(), 44u);
    const auto le = [&](std::size_t at, int bytes) {
        std::uint32_t v = 0;
        for (int i = bytes - 1; i >= 0; --i) v = v << 8 | static_cast<unsigned char>(wav[at + i]);
        return v;
    };
    EXPECT_EQ(wav.substr(0, 4), "RIFF");
    EXPECT_EQ(wav.substr(8, 8), "WAVEfmt ");
    EXPECT_EQ(le(20, 2), 1u);      // PCM
    EXPECT_EQ(le(22, 2), 1u);      // mono
    EXPECT_EQ(le(24, 4), 48000u);  // frames a second
    EXPECT_EQ(le(34, 2), 16u);     // bits a sample
    EXPECT_EQ(wav.substr(36, 4), "data");
    EXPECT_EQ(le(4, 4), wav.size() - 8);
    EXPECT_EQ(le(40, 4), wav.size() - 44);

    // From power-on to the end of the run, frame for frame.
    const std::vector<std::int16_t> want = sound::renderHistory(outcome->sound, 0, outcome->endTime);
    ASSERT_EQ(static_cast<std::int64_t>(want.size()), sound::frameAtOrAfter(outcome->endTime));
    ASSERT_EQ(wav.size() - 44, want.size() * 2);
    std::size_t sounding = 0;
    for (std::size_t i = 0; i < want.size(); ++i) {
        const auto got = static_cast<std::int16_t>(le(44 + 2 * i, 2));
        ASSERT_EQ(got, want[i]) << "frame " << i;
        sounding += got != 0;
    }
    EXPECT_GT(sounding, want.size() / 2);  // the music plays most of the run
}

// Bit 7 is blink, not a bright background: the cell keeps background 7 and
// shows its character.
TEST(ScreenPicture, BlinkBitKeepsTheBackgroundAndShowsTheCharacter) {
    pm::PageSnapshot page{};
    page[0] = 0xDB;  // a full block, blinking blue on light grey
    page[1] = 0xF1;
    page[2] = ' ';   // a space, the same attribute
    page[3] = 0xF1;
    const picture::Image image = picture::drawScreen(page);
    const auto at = [&](int x, int y) {
        const std::uint8_t* p = &image.rgb[(static_cast<std::size_t>(y) * image.width + x) * 3];
        return Rgb{p[0], p[1], p[2]};
    };
    EXPECT_EQ(at(4, 8), kCga[1]);
    EXPECT_EQ(at(9 + 4, 8), kCga[7]);  // not bright white
}

// Bad input: one line on standard error naming the option, status 2, and no
// file at all, not even of the outputs that could have been written.
struct BadCase {
    const char* name;
    std::vector<std::string> args;
    const char* option;
};

class BadOutputs : public ::testing::TestWithParam<BadCase> {};

TEST_P(BadOutputs, FailCleanly) {
    const BadCase& c = GetParam();
    const fs::path dir = freshDir(c.name);
    std::ofstream(dir / "keep.png") << "old";
    std::vector<std::string> args = c.args;
    args.insert(args.end(), {"--", "a", kSample});
    const Result r = runSim(dir, args);
    EXPECT_EQ(r.status, 2);
    EXPECT_EQ(std::count(r.err.begin(), r.err.end(), '\n'), 1) << r.err;
    EXPECT_NE(r.err.find(c.option), std::string::npos) << r.err;
    std::vector<std::string> names;
    for (const auto& entry : fs::directory_iterator(dir)) names.push_back(entry.path().filename());
    EXPECT_EQ(names, std::vector<std::string>{"keep.png"});
    EXPECT_EQ(readFile(dir / "keep.png"), "old");
    fs::remove_all(dir);
}

// A FIFO (as a device would be) is refused before the run and left as it was,
// never replaced by the rename.
TEST(BadOutputs, ANonRegularFileIsRefusedAndKept) {
    const fs::path dir = freshDir("onto_a_fifo");
    for (const char* option : {"--cast", "--wav"}) {
        ASSERT_EQ(::mkfifo((dir / "out").c_str(), 0600), 0);
        const Result r = runSim(dir, {option, "out", "--until", "9", "--", "a", kSample});
        EXPECT_EQ(r.status, 2) << option;
        EXPECT_NE(r.err.find(option), std::string::npos) << r.err;
        EXPECT_TRUE(fs::is_fifo(dir / "out")) << option;
        std::vector<std::string> names;
        for (const auto& entry : fs::directory_iterator(dir)) names.push_back(entry.path().filename());
        EXPECT_EQ(names, std::vector<std::string>{"out"});
        fs::remove(dir / "out");
    }
    fs::remove_all(dir);
}

INSTANTIATE_TEST_SUITE_P(
    Outputs, BadOutputs,
    ::testing::Values(
        BadCase{"no_colon", {"--png", "5"}, "--png"},
        BadCase{"bad_time", {"--png", "x:a.png"}, "--png"},
        BadCase{"negative_time", {"--png", "-1:a.png"}, "--png"},
        BadCase{"no_file_name", {"--png", "5:"}, "--png"},
        BadCase{"after_until", {"--until", "50", "--png", "60:a.png"}, "--png"},
        BadCase{"after_the_end", {"--key", "3:Esc", "--cast", "a.cast", "--png", "60:keep.png"}, "--png"},
        BadCase{"at_after_until", {"--until", "50", "--cast", "a.cast", "--at", "60"}, "--at"},
        BadCase{"at_after_the_end", {"--key", "3:Esc", "--cast", "a.cast", "--png", "1:a.png", "--at", "60"}, "--at"},
        BadCase{"end_without_file", {"--png", "end:"}, "--png"},
        BadCase{"png_in_no_folder", {"--wav", "a.wav", "--png", "5:no/such/folder/a.png", "--until", "9"}, "--png"},
        BadCase{"cast_in_no_folder", {"--cast", "no/such/a.cast", "--until", "9"}, "--cast"},
        BadCase{"cast_no_name", {"--cast", ""}, "--cast"},
        BadCase{"cast_onto_a_folder", {"--png", "5:a.png", "--cast", ".", "--until", "9"}, "--cast"},
        BadCase{"wav_in_no_folder", {"--wav", "no/such/a.wav", "--until", "9"}, "--wav"},
        BadCase{"wav_longer_than_a_file_holds", {"--png", "5:a.png", "--wav", "a.wav", "--until", "50000"}, "--wav"}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace
