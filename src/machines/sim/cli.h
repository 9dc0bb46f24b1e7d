// The command line of zolt-sim. One table of options feeds the parser and
// --help; the bash completion reads --help, and a test holds the manual page
// to the table.
#pragma once

#include <cstdio>
#include <functional>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "machines/sim/outputs.h"
#include "machines/sim/packed_draws.h"
#include "machines/sim/sim.h"
#include "teaching/languages.h"

namespace sim::cli {

// The scheduler's draws by hand (--draws) and the draws of the run
// (--print-draws). Entries are worker indexes, 0 to 3; the drain takes 1 or 3.
class DrawList {
public:
    // A list of digits and commas; throws UsageError for anything else. Its
    // entries are checked as their draws come.
    void set(const std::string& list);
    void print() { print_ = true; }
    bool used() const { return given_ || print_; }
    // The answer to one draw: the entry at its place while the list lasts,
    // else the generator's. Throws UsageError for an entry the draw cannot take.
    std::optional<std::uint8_t> choose(const platform::machine::Draw& draw);
    // "draws: 0,3,1" and a line end, when asked for, handed to `out` in
    // pieces of about 64 KiB; else nothing. False when the spool cannot be
    // read back.
    bool printed(const std::function<void(std::string_view)>& out) const;

private:
    std::vector<std::string> entries_;
    bool given_ = false, print_ = false;
    // The run's draws so far, four to a byte: a day with every worker
    // stopped makes millions of them. Past a MiB they go on to a spool file
    // as they come, so that the memory stays the same however long the run.
    PackedDraws made_;
    std::shared_ptr<std::FILE> spool_;
    std::size_t spooled_ = 0;  // bytes of made_ in the spool
    void spill();
};

struct CommandLine {
    CommandLine() { options.until = sim::fromSeconds(86400); }  // one virtual day
    sim::Options options;
    bool attrs = false;  // print the attributes with each screen
    bool sound = false;  // print every tone change at the end
    struct Screen {
        std::string label;  // the time as typed
        double seconds;
        bool atEnd = false;  // "end": the last screen of the run
    };
    std::vector<Screen> screens;
    sim::Outputs outputs;  // the files, the chart and the figures of the run
    DrawList draws;
    bool help = false, version = false;
    // The challenges: list them, or replay a solution file (with nothing
    // else on the line but the program's arguments).
    bool listChallenges = false;
    std::string verify;
    // A teacher's challenge files (--challenge), added to the built-in ones.
    std::vector<std::string> challengeFiles;
    std::string solve;  // a challenge's id: search its shortest solution
    // --grade: a class's solution and answer files graded, the grades as
    // CSV on standard output and, if asked, as JSON and Gradescope's results.
    bool grading = false;
    std::vector<std::string> gradeFiles;
    std::size_t gradeGiven = 0;
    std::string gradeJson, gradescope;
    // The language of --verify's reason, of a worksheet and of --grade's
    // reasons (--lang).
    teaching::Lang lang = teaching::kDefaultLang;
    std::size_t langGiven = 0;
    std::size_t optionsGiven = 0;
    // --versus: the second run, its options alone and the program's arguments.
    std::shared_ptr<CommandLine> versus;
    std::string versusText;  // its OPTIONS as typed
    const char* outsideRun = nullptr;  // the first option given that does not shape the run
};

struct Option {
    const char* name;   // "--seed"
    const char* value;  // the value's name in the help ("N"), nullptr for a flag
    const char* help;   // one line
    // Takes the value into the settings; throws UsageError when it is bad.
    void (*apply)(CommandLine& settings, const std::string& value);
    // It shapes the run itself (not an output, not another task), so that
    // --versus takes it for its second run.
    bool ofRun = false;
};

struct UsageError {
    std::string message;  // one line, without the program's name
};

std::span<const Option> options();

// A key as --key takes it, "T:NAME": pressed at virtual second T. Throws
// UsageError. A challenge's solution names its keys so too.
void addKey(sim::Options& options, const std::string& value);

// Fills `settings` from argv (without argv[0]); throws UsageError.
void parse(const std::vector<std::string>& args, CommandLine& settings);

// --versus's OPTIONS as words: blanks part them; '...' holds anything but a
// single quote, "..." anything, a backslash in it or outside quotes taking
// the next character as it is. No shell: nothing else is special. Throws
// UsageError for an unfinished quote.
std::vector<std::string> splitWords(const std::string& text);

// The usage line and one line per option.
std::string helpText();
std::string versionText();

}  // namespace sim::cli
