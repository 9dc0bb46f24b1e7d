// zolt-sim's outputs: the picture, recording, sound and trace files (--png
// T:FILE, --png-aspect, --cast, --wav, --trace, --worksheet) and the text of the run's
// record (--chart, --stats). Every file is written under a temporary name
// beside its place and all are renamed into place together, or none: a
// failed run leaves no part of any of them behind and changes no file.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "machines/sim/sim.h"
#include "teaching/languages.h"
#include "outputs/cast/cast.h"
#include "outputs/file/file.h"
#include "outputs/record/chart.h"
#include "outputs/record/stats.h"
#include "outputs/record/trace_output.h"
#include "platform/visible_text.h"
#include "teaching/explain.h"
#include "teaching/sheet_formats.h"
#include "teaching/worksheet.h"

namespace sim {

using platform::quoted;
// A small input file (a solution, a question set): a regular file of at most
// kSmallFileBytes, read without blocking on a FIFO. False with why in
// `error`, and errno set when the system refused.
inline constexpr std::size_t kSmallFileBytes = 1u << 20;
bool readSmallFile(const std::string& path, std::string& text, std::string& error);
// The refusal of a screen's time (`label`, as typed) that lies beyond `end`.
std::string afterTheEnd(const char* option, const std::string& label, Clock end);

class Outputs final : public platform::events::Recorder {
public:
    Outputs();
    ~Outputs() override;

    // The options' values; a malformed one ends the program with status 2.
    void addPicture(const std::string& value);  // --png T:FILE, T a time or "end"
    void setAspect() { aspect_ = true; }         // --png-aspect
    void setCast(const std::string& path);
    void setWav(const std::string& path);
    void setTrace(const std::string& path);
    void setChart() { chart_ = true; }
    void setStats() { stats_ = true; }
    // --worksheet FILE, in the format the name's ending asks for (checked by
    // prepare()); --lang, the language of every format but JSON.
    void setWorksheet(const std::string& path) { worksheet_ = addFile("--worksheet", path); }
    bool hasWorksheet() const { return worksheet_ != nullptr; }
    void setSheetLanguage(teaching::Lang lang) { sheetLang_ = lang, sheetLanguageGiven_ = true; }
    void setQuestions(const std::string& path);  // --questions FILE: a teacher's set for the worksheet
    const std::string& student() const { return student_; }
    void setStudent(const std::string& name);    // --student NAME: the run's seed is the student's
    void noteSeed() { ++seedsGiven_; }           // --seed was given
    std::size_t seedsGiven() const { return seedsGiven_; }
    void addExplanation(const std::string& value);  // --explain T, T a time or "end"

    // Before the run: checks every destination (none may name the text file
    // of `options.args` or another output, a time must not lie beyond
    // `options.until`), creates every temporary file, sets up the probes and
    // the frame sampling. Ends the program with status 2 on a failure, with
    // nothing touched.
    void prepare(Options& options);
    // The recorder to set for the run; null when no output needs the record.
    platform::events::Recorder* recorder() { return model_ ? this : nullptr; }
    void record(const platform::events::Event& event) override;
    // After the run: the chart and the statistics in `text`, every file
    // written in full and closed. False with one line in `error`.
    bool write(const Outcome& outcome, std::string& text, std::string& error);
    // Every file into its place, or none. False with one line in `error`.
    // What the files replace is kept aside until settle() drops it or
    // takeBack() puts it back in place of the new files.
    bool commit(std::string& error);
    void settle();
    void takeBack();
    // Removes every temporary file, reports `message` in one line and ends
    // the program with status 2.
    [[noreturn]] void fail(const std::string& message);

private:
    struct File;
    struct Picture {
        double seconds;
        std::string label;
        File* out;
        bool atEnd;  // the last screen of the run
        bool taken = false;
        platform::machine::PageSnapshot page{};
    };

    File* addFile(const char* option, const std::string& path);
    void refuseClashes(const Options& options);
    bool traceWritten(std::string& error);
    std::vector<file::Output*> all();
    void writeCast();

    std::vector<std::unique_ptr<File>> files_;
    std::vector<Picture> pictures_;
    bool aspect_ = false, chart_ = false, stats_ = false;
    File* cast_ = nullptr;
    File* wav_ = nullptr;
    std::string tracePath_;  // empty: no trace
    std::unique_ptr<cast::Recording> recorder_;
    int castError_ = 0;  // the first failed write of the cast

    std::unique_ptr<record::RunModel> model_;
    std::unique_ptr<record::TraceOutput> trace_;
    std::unique_ptr<record::ChartView> chartView_;
    std::unique_ptr<record::StatsView> statsView_;
    std::string traceError_;

    // The explanations asked for, in the order asked.
    struct Explanation {
        double seconds;
        std::string label;
        bool atEnd;
        bool taken = false;
        std::string json;
    };
    std::vector<Explanation> explanations_;
    std::unique_ptr<teaching::Explainer> explainer_;

    // The worksheet: the seed's questions or a teacher's set, answered from
    // the record and the screens at their moments.
    File* worksheet_ = nullptr;
    teaching::SheetFormat sheetFormat_ = teaching::SheetFormat::json;
    teaching::Lang sheetLang_ = teaching::kDefaultLang;
    bool sheetLanguageGiven_ = false;
    std::string questionsPath_, setId_, student_;
    std::size_t seedsGiven_ = 0;
    std::uint64_t seed_ = 0;
    zolt::Constants constants_;  // the run's, named in the worksheet when a variant
    std::vector<teaching::Question> questions_;
    std::vector<char> screenTaken_;
    std::unique_ptr<teaching::RecordAnswers> answers_;
    // The run's seed from --seed, --student and the set; the set read.
    void settleSeed(Options& options);
    void prepareWorksheet(Options& options);
    bool writeWorksheet(const Outcome& outcome, std::string& error);
};

}  // namespace sim
