/*
 * Turns one run of the simulator into what the command line asked for: pictures, a screen
 * recording, sound, a trace and a worksheet as files, and explanations, a chart and figures as
 * text. The setters only note the wishes; prepare checks them against each other, opens the files
 * and hangs probes on the run's options. During the run those probes and record() gather the
 * material, and write() then completes the files, which commit() puts in place. Until the run
 * starts an error ends the program through fail(); from then on it is handed back as a message.
 */
#include "machines/sim/outputs.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "outputs/file/file.h"
#include "outputs/sound/synth.h"
#include "outputs/sound/wav_format.h"
#include "outputs/picture/screen_png.h"
#include "platform/user_values.h"
#include "platform/utf8.h"
#include "platform/visible_text.h"
#include "teaching/question_set.h"
#include "machines/sim/preview.h"
#include "teaching/student_seed.h"

namespace sim {
namespace {

// The one wording for every failed write, shared by the files and the trace, which is not a File.
std::string cannotWrite(const char* option, const std::string& path, const std::string& why) {
    return std::string(option) + ": cannot write " + quoted(path) + ": " + why;
}

}  // namespace

// One output file: written under a temporary name beside its place.
struct Outputs::File {
    // Only the pointer is kept, so it must be a string that outlives the File; the callers here
    // pass literals.
    const char* option;
    std::string path;
    file::Output out;

    bool write(const void* data, std::size_t size) { return out.write(data, size); }
    // Why it failed, by the error number of the failure (errno by default).
    std::string reason(int error = errno) const { return cannotWrite(option, path, std::strerror(error)); }
};

namespace {

// On failure `seconds` keeps its value. kLatestSeconds is handed to the reader as the limit for a
// time.
bool parseTime(const std::string& text, double& seconds) {
    const auto v = platform::values::seconds(text, kLatestSeconds);
    if (v) seconds = *v;
    return v.has_value();
}

// The trace and the cast are written out in pieces of this size: few
// writes, little memory.
constexpr std::size_t kPiece = 1 << 20;

// Four decimals whatever the value: 1.5 s gives "1.5000".
std::string secondsText(Clock t) {
    char buf[32];
    std::snprintf(buf, sizeof buf, "%.4f", toSeconds(t));
    return buf;
}

}  // namespace

// Used twice for the same mistake: by prepare() against --until, before anything runs, and by
// write() against the moment the run really ended, which may be sooner.
std::string afterTheEnd(const char* option, const std::string& label, Clock end) {
    return std::string(option) + ": t=" + platform::visibleValue(label, true) + " is after the end of the run at t=" +
           secondsText(end);
}

// Appends to `text`, so callers pass an empty string; after a refusal it may hold part of the
// file. On failure errno is the system's error number, or 0 where there is none: a folder, another
// kind of file, or one too large.
bool readSmallFile(const std::string& path, std::string& text, std::string& error) {
    const auto refused = [&](const std::string& why, int number) {
        error = why;
        errno = number;
        return false;
    };
    // Opened without blocking, so that a FIFO nothing writes to cannot stall
    // a grading loop; only a regular file is read.
    const int fd = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC | O_NOCTTY);
    if (fd < 0) return refused("cannot read " + quoted(path) + ": " + std::strerror(errno), errno);
    // Asks about the open descriptor and not the path, so that the file tested is the file read
    // even if the name is given to another one meanwhile.
    struct stat st {};
    if (::fstat(fd, &st) != 0) {
        // close may change errno, so the number is saved first.
        const int number = errno;
        ::close(fd);
        return refused("cannot read " + quoted(path) + ": " + std::strerror(number), number);
    }
    if (!S_ISREG(st.st_mode)) {
        ::close(fd);
        return refused(quoted(path) + (S_ISDIR(st.st_mode) ? " is a folder" : " is not a regular file"), 0);
    }
    // On success the stream owns the descriptor and fclose closes it; on failure it is still ours
    // to close.
    std::FILE* f = ::fdopen(fd, "rb");
    if (!f) {
        const int number = errno;
        ::close(fd);
        return refused("cannot read " + quoted(path) + ": " + std::strerror(number), number);
    }
    char chunk[4096];
    // The loop stops once the text is over the limit, so it grows past it by one chunk of 4096
    // bytes at most. That is enough to know that the file is too large without reading the rest.
    std::size_t n;
    while ((n = std::fread(chunk, 1, sizeof chunk, f)) > 0 && text.size() <= kSmallFileBytes) text.append(chunk, n);
    // Taken before fclose, after which the stream can no longer be asked. EIO stands in when the
    // stream failed without an errno, since 0 means no error here.
    const int number = std::ferror(f) ? (errno ? errno : EIO) : 0;
    std::fclose(f);
    if (number) return refused("cannot read " + quoted(path) + ": " + std::strerror(number), number);
    // A file of exactly kSmallFileBytes is still accepted.
    if (text.size() > kSmallFileBytes) return refused(quoted(path) + " is larger than a megabyte", 0);
    return true;
}

// Defined here and not in the header because File is complete only in this source, and destroying
// a unique_ptr to it needs the whole type.
Outputs::Outputs() = default;
Outputs::~Outputs() = default;

// Does not return, and the checks in the callers rely on that. std::exit does not unwind the
// stack, so the files and the trace are dropped by hand first, or their temporary files would stay
// behind.
void Outputs::fail(const std::string& message) {
    files_.clear();  // removes every temporary file
    trace_.reset();
    std::fprintf(stderr, "zolt-sim: %s\n", message.c_str());
    std::exit(2);
}

// The pointer stays good while more files are added: the vector moves its unique_ptrs, not the
// File objects. Only --png may be given more than once.
Outputs::File* Outputs::addFile(const char* option, const std::string& path) {
    if (path.empty()) fail(std::string(option) + " needs a file name");
    // Given twice, one of the two names would be left as it is or empty:
    // refused before any file is touched.
    for (const auto& f : files_)
        if (f->option == std::string_view(option) && option != std::string_view("--png"))
            fail(std::string(option) + " is given twice (" + quoted(f->path) + " and " + quoted(path) + "): one file each");
    files_.push_back(std::make_unique<File>());
    File* f = files_.back().get();
    f->option = option;
    f->path = path;
    return f;
}

// The first colon parts time and file, so "12.5:a:b.png" is second 12.5 and the file a:b.png.
void Outputs::addPicture(const std::string& value) {
    const auto colon = value.find(':');
    double seconds = 0;
    const bool atEnd = value.compare(0, colon, "end") == 0;
    // The missing colon is tested first: the tests after it count on a real position. The last one
    // refuses "5:", which has no file name.
    if (colon == std::string::npos || (!atEnd && !parseTime(value.substr(0, colon), seconds)) ||
        colon + 1 == value.size())
        fail("--png takes T:FILE (T in virtual seconds), not " + quoted(value));
    pictures_.push_back({seconds, value.substr(0, colon), addFile("--png", value.substr(colon + 1)), atEnd});
}

void Outputs::addExplanation(const std::string& value) {
    double seconds = 0;
    const bool atEnd = value == "end";
    if (!atEnd && !parseTime(value, seconds))
        fail("--explain takes a time in virtual seconds or end, not " + quoted(value));
    // Not taken and without text yet: a probe fills in a timed one during the run, write() one for
    // "end".
    explanations_.push_back({seconds, value, atEnd, false, {}});
}

void Outputs::setCast(const std::string& path) { cast_ = addFile("--cast", path); }
void Outputs::setWav(const std::string& path) { wav_ = addFile("--wav", path); }
// The trace has no File: TraceOutput holds its output itself. So the path is kept apart, and the
// checks that addFile makes for the others, for an option given twice, are made here.
void Outputs::setTrace(const std::string& path) {
    if (!tracePath_.empty())
        fail("--trace is given twice (" + quoted(tracePath_) + " and " + quoted(path) + "): one file each");
    // The trace keeps its closing bracket in place behind what it writes:
    // it needs a file, which standard output need not be.
    if (file::isStandardOutput(path)) fail("--trace needs a file: standard output cannot hold a trace");
    tracePath_ = path;
}

// Two outputs into one file would leave only one of them, and an output over
// the text file would take the program's input away.
void Outputs::refuseClashes(const Options& options) {
    struct Named {
        std::string option, path;
    };
    std::vector<Named> named;
    for (const auto& f : files_) named.push_back({f->option, f->path});
    if (!tracePath_.empty()) named.push_back({"--trace", tracePath_});
    // The text file is the second of the program's two arguments; with any other number there is
    // none to protect.
    const std::string* text = options.args.size() == 2 ? &options.args[1] : nullptr;
    for (std::size_t i = 0; i < named.size(); ++i) {
        if (text && file::samePlace(named[i].path, *text, true))
            fail(named[i].option + ": " + quoted(named[i].path) + " is the text file");
        if (!questionsPath_.empty() && file::samePlace(named[i].path, questionsPath_, true))
            fail(named[i].option + ": " + quoted(named[i].path) + " is the set of --questions");
        // Compares each pair once, a file with those before it: with three files 1-0, 2-0 and 2-1.
        for (std::size_t j = 0; j < i; ++j) {
            if (file::samePlace(named[i].path, named[j].path, false))
                fail(named[i].option + ": " + quoted(named[i].path) + " is also the file of " + named[j].option);
        }
    }
}

// To be called once, after all options are in and before the run. The seed is settled first, as
// the worksheet's questions depend on it, and whatever can be refused without touching a file
// comes before files are made. The probes hold `this` and references into explanations_ and
// pictures_, so neither list may grow or move afterwards.
void Outputs::prepare(Options& options) {
    settleSeed(options);
    for (Picture& p : pictures_) {
        // The end itself is allowed: with --until 60, second 60 is accepted and 60.5 refused.
        if (!p.atEnd && fromSeconds(p.seconds) > options.until) fail(afterTheEnd("--png", p.label, options.until));
    }
    for (const Explanation& e : explanations_) {
        if (!e.atEnd && fromSeconds(e.seconds) > options.until) fail(afterTheEnd("--explain", e.label, options.until));
    }
    refuseClashes(options);
    // The WAV needs the tone changes, but none after what a WAV file holds:
    // a longer run fails.
    options.keepSoundUntil =
        wav_ ? static_cast<Clock>(sound::kWavMaxDataBytes / 2) * kClockHz / sound::kSampleRate + kClockHz : Clock{-1};
    // Done before the run, so that a path that cannot be written stops the program at once and not
    // after a long simulation.
    for (auto& f : files_) {
        file::Failure why;
        if (f->out.create(f->path, {.fifo = false, .keepOld = true, .standardOutput = true}, why)) continue;
        // A folder would refuse the rename only at the end, and a device or
        // FIFO must never be renamed over.
        switch (why.kind) {
            case file::Failure::Kind::folder:
                fail(std::string(f->option) + ": " + quoted(f->path) + " is a folder");
            case file::Failure::Kind::notRegular:
                fail(std::string(f->option) + ": " + quoted(f->path) + " is not a regular file");
            default:
                fail(std::string(f->option) + ": cannot create " + quoted(f->path) + ": " + why.text());
        }
    }
    // The model exists only when something reads it. record() and prepareWorksheet() use it
    // without a test, so a new user of the events must be added to this condition.
    if (!tracePath_.empty() || chart_ || stats_ || worksheet_ || !explanations_.empty()) {
        model_ = std::make_unique<record::RunModel>();
        if (!tracePath_.empty()) {
            trace_ = std::make_unique<record::TraceOutput>(*model_, options.constants);
            std::string why;
            if (!trace_->create(tracePath_, true, why)) fail(cannotWrite("--trace", tracePath_, why));
        }
        // The views belong to this object and are lent to the model by reference, so they must
        // live as long as it takes events.
        if (chart_) model_->addView(*(chartView_ = std::make_unique<record::ChartView>()));
        if (stats_) model_->addView(*(statsView_ = std::make_unique<record::StatsView>(options.constants)));
        if (!explanations_.empty()) model_->addView(*(explainer_ = std::make_unique<teaching::Explainer>(options.constants)));
    }
    for (Explanation& e : explanations_) {
        if (e.atEnd) continue;
        // Runs when the virtual clock gets there. If the run ends sooner, `taken` stays false and
        // write() reports it.
        options.probes.push_back({fromSeconds(e.seconds), [this, &e] {
                                      e.json = teaching::json(explainer_->explain());
                                      e.taken = true;
                                  }});
    }
    // After the model is made, because the worksheet adds a view of its own to it.
    if (worksheet_) prepareWorksheet(options);
    for (Picture& p : pictures_) {
        if (p.atEnd) continue;
        options.probes.push_back({fromSeconds(p.seconds), [&p] {
                                      // Only the page is copied during the run; drawing and
                                      // encoding wait for write().
                                      p.page = platform::machine::snapshotPage();
                                      p.taken = true;
                                  }});
    }
    if (cast_) {
        recorder_ = std::make_unique<cast::Recording>();
        // One frame per moment, the screen after everything stamped then.
        options.afterMoment = [this] {
            recorder_->sample(toSeconds(now()));
            // Written out as it comes, so that the recording takes no memory
            // that grows with the run; a failed write shows at the end.
            if (recorder_->text().size() >= kPiece) writeCast();
        };
    }
}

// The first trace error is kept and stops further writing, but the model still takes every event,
// as the chart, the figures and the explanations need them.
void Outputs::record(const platform::events::Event& event) {
    model_->record(event);
    if (trace_ && traceError_.empty()) trace_->flush(kPiece, traceError_);
}

void Outputs::writeCast() {
    // Taken even after a failed write, so that the recorder's text does not pile up for the rest
    // of the run.
    const std::string text = recorder_->take();
    // Keeps the first error only. EIO replaces an errno of 0, since 0 means that nothing has
    // failed.
    if (castError_ == 0 && !cast_->write(text.data(), text.size())) castError_ = errno ? errno : EIO;
}

// True as well when no trace was asked for.
bool Outputs::traceWritten(std::string& error) {
    if (!trace_ || traceError_.empty()) return true;
    error = cannotWrite("--trace", tracePath_, traceError_);
    return false;
}

// Called once the run is over. `text` receives the explanations, the chart and the figures, in
// that order, and may be partly filled when this returns false. The files are completed and closed
// but not yet in their places: that is left to commit().
bool Outputs::write(const Outcome& outcome, std::string& text, std::string& error) {
    // The last moment as the run left it, before the record closes a turn
    // that --until cut short.
    for (Explanation& e : explanations_) {
        if (!e.atEnd) continue;
        e.json = teaching::json(explainer_->explain());
        e.taken = true;
    }
    for (const Explanation& e : explanations_) {
        if (!e.taken) {
            error = afterTheEnd("--explain", e.label, outcome.endTime);
            return false;
        }
        text += "--- explain t=" + platform::visibleText(e.label, true) + "\n" + e.json + "\n";
    }
    if (model_) {
        model_->finish(platform::events::now());
        if (chartView_) text += chartView_->text();
        if (statsView_) text += statsView_->text();
        // Each step needs the one before: the rest is written only if no earlier piece failed, and
        // the trace is ended only if that worked.
        if (trace_ && traceError_.empty() && trace_->flush(0, traceError_)) trace_->end(traceError_);
        if (!traceWritten(error)) return false;
    }
    const auto failed = [&](const std::string& message) {
        error = message;
        return false;
    };
    for (const Picture& p : pictures_) {
        // A probe that never ran means that the run ended before its time, although prepare()
        // found it within --until.
        if (!p.atEnd && !p.taken) return failed(afterTheEnd("--png", p.label, outcome.endTime));
        picture::Image image = picture::drawScreen(p.atEnd ? outcome.page : p.page);
        if (aspect_) image = picture::stretchRows(image, picture::kAspectHeight);
        const std::string png = picture::encodePng(image);
        if (!p.out->write(png.data(), png.size())) return failed(p.out->reason());
    }
    if (cast_) {
        // Adds the last screen; the writeCast after it sends out what is left, however small. Only
        // then is castError_ tested, which covers the pieces written during the run too.
        recorder_->finish(toSeconds(outcome.endTime), outcome.page);
        writeCast();
        if (castError_) {
            return failed(cast_->reason(castError_));
        }
    }
    if (wav_) {
        // The header goes out first and holds the size, so the number of samples is worked out
        // from the end time and not counted while rendering. It must agree with what renderHistory
        // delivers.
        const std::int64_t frames = sound::frameAtOrAfter(outcome.endTime);
        // Compared in 64 bits, before the size is narrowed to 32 for the header.
        if (frames * 2 > sound::kWavMaxDataBytes)
            return failed("--wav: the run's " + secondsText(outcome.endTime) + " s are more than a WAV file holds (" +
                          std::to_string(sound::kWavMaxDataBytes / 2 / sound::kSampleRate) +
                          " s); end it sooner with --until");
        unsigned char header[sound::kWavHeaderBytes];
        sound::fillWavHeader(header, static_cast<std::uint32_t>(frames * 2));
        bool ok = wav_->write(header, sizeof header);
        std::vector<unsigned char> bytes;
        sound::renderHistory(outcome.sound, 0, outcome.endTime, [&](const std::int16_t* samples, std::size_t n) {
            // The rendering cannot be stopped from in here, so after a failed write the remaining
            // blocks are just passed over.
            if (!ok) return;
            bytes.resize(n * 2);
            // WAV samples are little-endian whatever the machine: 0x1234 becomes 34 12, and -1
            // becomes FF FF.
            for (std::size_t i = 0; i < n; ++i) sound::putLe16(&bytes[2 * i], static_cast<std::uint16_t>(samples[i]));
            ok = wav_->write(bytes.data(), bytes.size());
        });
        if (!ok) return failed(wav_->reason());
    }
    if (worksheet_ && !writeWorksheet(outcome, error)) return false;
    // Closed after the last write to them. Closing can itself fail, and that must be known before
    // commit() puts anything in place.
    for (auto& f : files_)
        if (!f->out.close()) return failed(f->reason());
    return true;
}

// Only notes the path. The file is read in settleSeed, when all options are known, so --questions
// may stand before or after --worksheet.
void Outputs::setQuestions(const std::string& path) {
    if (path.empty()) fail("--questions needs a file name");
    if (!questionsPath_.empty()) fail("--questions is given twice (" + quoted(questionsPath_) + " and " + quoted(path) + ")");
    questionsPath_ = path;
}

void Outputs::setStudent(const std::string& name) {
    // An empty student_ means none given, which works because the name must have at least one
    // character.
    if (!student_.empty()) fail("--student is given twice (" + quoted(student_) + " and " + quoted(name) + ")");
    if (!teaching::isStudentName(name))
        fail("bad student " + quoted(name) + ": --student takes a name of 1 to " +
             std::to_string(teaching::kLongestStudent) + " characters of UTF-8 text without controls");
    student_ = name;
}

// Decides the run's seed. A fixed set brings its own, and a student named beside it changes
// nothing about it; a set with a seed per student needs the name; without such a rule a name still
// gives a seed, and with no name options.seed stays as it was.
void Outputs::settleSeed(Options& options) {
    teaching::QuestionSet set;
    if (!questionsPath_.empty()) {
        if (!worksheet_) fail("--questions needs --worksheet FILE, where the set is written with its answers");
        std::string text, why;
        if (!readSmallFile(questionsPath_, text, why)) fail("--questions: " + why);
        if (!teaching::readQuestionSet(text, set, why)) fail("--questions: " + quoted(questionsPath_) + ": " + why);
        setId_ = set.id;
    }
    using Seed = teaching::QuestionSet::Seed;
    const std::string from = questionsPath_.empty() ? "" : "the set " + quoted(questionsPath_);
    if (set.seedRule == Seed::fixed) {
        // Repeating the set's own seed is harmless: with a set on seed 7, --seed 7 passes and
        // --seed 8 is refused.
        if (seedsGiven_ > 0 && options.seed != set.seed)
            fail("--seed " + std::to_string(options.seed) + ": " + from + " is asked on seed " + std::to_string(set.seed));
        options.seed = set.seed;
    } else if (set.seedRule == Seed::perStudent && student_.empty()) {
        fail("--questions: " + from + " has a seed per student: give --student NAME");
    } else if (!student_.empty()) {
        // Refused even if both would give the same seed.
        if (seedsGiven_ > 0) fail("--seed and --student: the student's name gives the run its seed");
        // seedFault in grade.cpp works the seed out again from the set's id and the name, so what
        // goes in here must stay the same there.
        options.seed = teaching::studentSeed(set.seedRule == Seed::perStudent ? set.id : "questions", student_);
    }
    // Last, because it empties set.questions.
    if (!questionsPath_.empty()) questions_ = std::move(set.questions);
}

// Needs the seed settled and the model made, as prepare() does before calling it. Seed and
// constants are copied for the heading data that writeWorksheet passes on.
void Outputs::prepareWorksheet(Options& options) {
    seed_ = options.seed;
    constants_ = options.constants;
    const bool toStandardOutput = file::isStandardOutput(worksheet_->path);
    // Standard output has no name whose ending could tell the format, so it gets JSON.
    const auto format = toStandardOutput ? teaching::SheetFormat::json : teaching::sheetFormat(worksheet_->path);
    if (!format)
        fail("--worksheet: " + quoted(worksheet_->path) + ": the name's ending gives the format: " +
             teaching::sheetFormatList());
    sheetFormat_ = *format;
    if (sheetLanguageGiven_ && sheetFormat_ == teaching::SheetFormat::json)
        fail(std::string("--lang: a JSON worksheet") + (toStandardOutput ? " (standard output)" : "") +
             " holds both languages; --lang goes with the other formats");
    // A teacher's set as it is; else the seed's own questions, picked on its
    // preview.
    if (questionsPath_.empty()) questions_ = previewedQuestions(options);
    // The run must reach the last question's moment; a question at exactly --until is accepted.
    const int latest = teaching::latestSecond(questions_);
    if (fromSeconds(latest) > options.until) fail(afterTheEnd("--worksheet", std::to_string(latest), options.until));
    model_->addView(*(answers_ = std::make_unique<teaching::RecordAnswers>(latest)));
    // One flag per question, by the same index as the probes use, so questions_ must keep its size
    // and order from here on.
    screenTaken_.assign(questions_.size(), 0);
    for (std::size_t i = 0; i < questions_.size(); ++i) {
        // Questions about the screen must be answered at their moment, while it is there to see;
        // the others wait for the record in writeWorksheet.
        if (!teaching::readsScreen(questions_[i].kind)) continue;
        options.probes.push_back({fromSeconds(questions_[i].seconds), [this, i] {
                                      teaching::answerFromScreen(questions_[i], platform::machine::snapshotPage());
                                      screenTaken_[i] = 1;
                                  }});
    }
}

bool Outputs::writeWorksheet(const Outcome& outcome, std::string& error) {
    // A run that ended before a question's moment has no screen there.
    for (std::size_t i = 0; i < questions_.size(); ++i) {
        const teaching::Question& q = questions_[i];
        // A question at the very end passes the time test, but one about the screen also needs its
        // probe to have run.
        if (fromSeconds(q.seconds) > outcome.endTime || (teaching::readsScreen(q.kind) && !screenTaken_[i])) {
            error = afterTheEnd("--worksheet", std::to_string(q.seconds), outcome.endTime);
            return false;
        }
    }
    for (teaching::Question& q : questions_) teaching::answerFromRecord(q, *answers_);
    const std::string text =
        teaching::sheetText(sheetFormat_, {seed_, setId_, student_, sheetLang_, constants_}, questions_);
    if (!worksheet_->write(text.data(), text.size())) {
        // reason() reads errno, so nothing that could change it may come between the failed write
        // and this call.
        error = worksheet_->reason();
        return false;
    }
    return true;
}

// The trace comes last, behind all of files_; commit() relies on that order to tell which output
// failed.
std::vector<file::Output*> Outputs::all() {
    std::vector<file::Output*> all;
    for (auto& f : files_) all.push_back(&f->out);
    if (trace_) all.push_back(&trace_->output());
    return all;
}

void Outputs::settle() { file::settle(all()); }
void Outputs::takeBack() { file::takeBack(all()); }

bool Outputs::commit(std::string& error) {
    std::size_t failed = 0;
    if (file::commitAll(all(), failed)) return true;
    // The index is that of all(): with three files 0 to 2 are theirs and 3 is the trace. errno is
    // still the one commitAll left.
    error = failed < files_.size() ? files_[failed]->reason()
                                   : cannotWrite("--trace", tracePath_, std::strerror(errno));
    return false;
}

}  // namespace sim
