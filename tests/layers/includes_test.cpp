// No include runs upward: a file of src/ includes its own folder's files and
// those of the folders its row below names, nothing else.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <regex>
#include <string>
#include <string_view>
#include <vector>

#include "scratch_files.h"

namespace {

namespace fs = std::filesystem;

struct Row {
    std::string_view folder;            // under src/, its subfolders included
    std::vector<std::string_view> may;  // folders or single headers it may include
};

// The layers, from the bottom: the platform (the PC the logic sees); the
// logic, its state at the bottom and control on top; the outputs of a run,
// which see the platform and the names of the threads; teaching, which sees
// the record only; the machines on top, each seeing the logic's entry and
// no other machine, but the browser's, which is the virtual-time machine
// under another clock. The controls' table (state/controls.h) is plain
// constants: zolt-sim names the draws by it, the browser module exports it.
// So are the program's constants a run may change (state/constants.h), which
// the outputs name and the machines hand to the program.
// The solver (machines/sim/solve.cpp) reads the run's state (state/run_state.h)
// for what decides a run's future, to drop a state it has seen: read only.
const std::vector<Row> kRule = {
    {"platform", {}},
    {"state", {"platform"}},
    {"screen", {"state", "platform"}},
    {"handlers", {"screen", "state", "platform"}},
    {"workers", {"screen", "state", "platform"}},
    {"control", {"handlers", "workers", "screen", "state", "platform"}},
    {"outputs/file", {"platform"}},
    {"outputs/frame", {"platform"}},
    {"outputs/picture", {"platform"}},
    {"outputs/sound", {"outputs/file", "platform"}},
    {"outputs/record", {"outputs/file", "state/threads.h", "state/constants.h", "platform"}},
    {"outputs/cast", {"outputs/frame", "outputs/record", "platform"}},
    {"teaching", {"outputs/record", "state/threads.h", "state/constants.h", "platform"}},
    {"machines/sim", {"control/program.h", "state/controls.h", "state/constants.h", "state/run_state.h", "teaching", "outputs", "platform"}},
    {"machines/terminal", {"control/program.h", "outputs", "platform"}},
    {"machines/web",
     {"machines/sim/sim.h", "machines/sim/packed_draws.h", "machines/sim/preview.h", "control/program.h", "handlers/timer.h", "state/threads.h",
      "state/controls.h", "state/constants.h", "teaching", "outputs/record", "platform"}},
};

bool under(std::string_view path, std::string_view folder) {
    return path == folder || (path.size() > folder.size() && path.substr(0, folder.size()) == folder &&
                              path[folder.size()] == '/');
}

// The row of a file's folder: the longest that holds it.
const Row* rowOf(std::string_view file) {
    const Row* found = nullptr;
    for (const Row& r : kRule)
        if (under(file, r.folder) && (!found || r.folder.size() > found->folder.size())) found = &r;
    return found;
}

// "src/FILE:LINE: FOLDER may not include HEADER" for every include of a
// folder of `src` that the rule does not allow, sorted.
std::vector<std::string> findings(const fs::path& src) {
    static const std::regex include(R"(^\s*#\s*include\s*["<]([^">]+)[">])");
    std::vector<std::string> out;
    for (const auto& entry : fs::recursive_directory_iterator(src)) {
        const std::string ext = entry.path().extension().string();
        if (!entry.is_regular_file() || (ext != ".h" && ext != ".cpp")) continue;
        const std::string file = fs::relative(entry.path(), src).generic_string();
        const Row* row = rowOf(file);
        if (!row) {
            out.push_back("src/" + file + ": no row of the include rule holds its folder");
            continue;
        }
        std::ifstream in(entry.path());
        std::string line;
        for (int number = 1; std::getline(in, line); ++number) {
            std::smatch m;
            if (!std::regex_search(line, m, include)) continue;
            const std::string header = m[1];
            // A system header, or a file beside this one.
            const auto slash = header.find('/');
            if (slash == std::string::npos || !fs::is_directory(src / header.substr(0, slash))) continue;
            const bool allowed = under(header, row->folder) ||
                                 std::any_of(row->may.begin(), row->may.end(),
                                             [&](std::string_view may) { return under(header, may); });
            if (!allowed)
                out.push_back("src/" + file + ":" + std::to_string(number) + ": " + std::string(row->folder) +
                              " may not include " + header);
        }
    }
    std::sort(out.begin(), out.end());
    return out;
}

TEST(Includes, NoIncludeInTheSourcesRunsUpward) {
    for (const std::string& f : findings(ZOLT_SOURCE_DIR)) ADD_FAILURE() << f;
}

// The check on small trees: each case a file of its own, its include on line 2.
TEST(Includes, TheCheckNamesEachUpwardIncludeByFileAndLine) {
    struct Case {
        const char* file;
        const char* include;
        const char* finding;  // "" for none
    };
    const Case cases[] = {
        {"teaching/judge.cpp", "#include \"machines/sim/sim.h\"",
         "src/teaching/judge.cpp:2: teaching may not include machines/sim/sim.h"},
        {"teaching/judge.cpp", "#include \"outputs/record/run_model.h\"", ""},
        {"teaching/judge.cpp", "#include \"control/program.h\"",
         "src/teaching/judge.cpp:2: teaching may not include control/program.h"},
        {"state/run.h", "#include \"screen/cells.h\"", "src/state/run.h:2: state may not include screen/cells.h"},
        {"screen/cells.cpp", "#include \"state/run_state.h\"", ""},
        {"handlers/keys.cpp", "#include \"workers/turn.h\"", "src/handlers/keys.cpp:2: handlers may not include workers/turn.h"},
        {"platform/pc.cpp", "  #  include \"control/program.h\"", "src/platform/pc.cpp:2: platform may not include control/program.h"},
        {"outputs/frame/f.cpp", "#include \"state/threads.h\"", "src/outputs/frame/f.cpp:2: outputs/frame may not include state/threads.h"},
        {"outputs/record/r.cpp", "#include <teaching/explain.h>", "src/outputs/record/r.cpp:2: outputs/record may not include teaching/explain.h"},
        {"machines/terminal/t.cpp", "#include \"machines/sim/sim.h\"",
         "src/machines/terminal/t.cpp:2: machines/terminal may not include machines/sim/sim.h"},
        {"machines/terminal/term/k.cpp", "#include \"machines/terminal/tty.h\"", ""},
        {"machines/web/w.cpp", "#include \"machines/sim/sim.h\"", ""},
        {"machines/web/w.cpp", "#include \"machines/sim/cli.h\"", "src/machines/web/w.cpp:2: machines/web may not include machines/sim/cli.h"},
        {"machines/sim/s.cpp", "// #include \"machines/web/web_main.h\"", ""},
        {"machines/sim/s.cpp", "#include <vector>", ""},
        {"extra/x.cpp", "#include <vector>", "src/extra/x.cpp: no row of the include rule holds its folder"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.file) + " " + c.include);
        const fs::path src = scratch::freshDir("includes") / "src";
        // Every folder the cases include from exists, as in the real tree.
        for (const char* d : {"platform", "state", "screen", "handlers", "workers", "control", "outputs", "teaching",
                              "machines"})
            fs::create_directories(src / d);
        fs::create_directories((src / c.file).parent_path());
        std::ofstream(src / c.file) << "// A file.\n" << c.include << "\n";
        const std::vector<std::string> want = *c.finding ? std::vector<std::string>{c.finding} : std::vector<std::string>{};
        EXPECT_EQ(findings(src), want);
    }
}

}  // namespace
