#include "machines/sim/outputs.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "outputs/sound/synth.h"
#include "platform/user_values.h"
#include "outputs/sound/wav_format.h"
#include "outputs/picture/screen_png.h"
#include "platform/visible_text.h"
#include "platform/write_all.h"

namespace sim {
// One output file: written under a temporary name beside its place.
struct Outputs::File {
    const char* option;
    std::string path;
    std::string temp;
    int fd = -1;

    ~File() {
        if (fd >= 0) ::close(fd);
        if (!temp.empty()) ::unlink(temp.c_str());
    }
    bool write(const void* data, std::size_t size) { return platform::writeAll(fd, data, size); }
    std::string reason() const {
        return std::string(option) + ": cannot write " + quoted(path) + ": " + std::strerror(errno);
    }
};

namespace {

// Only to read it: the process's file creation mask.
mode_t currentUmask() {
    const mode_t mask = ::umask(0);
    ::umask(mask);
    return mask;
}

bool parseTime(const std::string& text, double& seconds) {
    const auto v = platform::values::seconds(text, kLatestSeconds);
    if (v) seconds = *v;
    return v.has_value();
}

std::string secondsText(Clock t) {
    char buf[32];
    std::snprintf(buf, sizeof buf, "%.4f", toSeconds(t));
    return buf;
}

}  // namespace

std::string quoted(const std::string& value) { return "'" + platform::visibleText(value, true) + "'"; }

std::string afterTheEnd(const char* option, const std::string& label, Clock end) {
    return std::string(option) + ": t=" + platform::visibleText(label, true) + " is after the end of the run at t=" +
           secondsText(end);
}

Outputs::Outputs() = default;
Outputs::~Outputs() = default;

void Outputs::fail(const std::string& message) {
    files_.clear();  // removes every temporary file
    std::fprintf(stderr, "zolt-sim: %s\n", message.c_str());
    std::exit(2);
}

Outputs::File* Outputs::addFile(const char* option, const std::string& path) {
    if (path.empty()) fail(std::string(option) + " needs a file name");
    files_.push_back(std::make_unique<File>());
    File* f = files_.back().get();
    f->option = option;
    f->path = path;
    return f;
}

void Outputs::addPicture(const std::string& value) {
    const auto colon = value.find(':');
    double seconds = 0;
    const bool atEnd = value.compare(0, colon, "end") == 0;
    if (colon == std::string::npos || (!atEnd && !parseTime(value.substr(0, colon), seconds)) ||
        colon + 1 == value.size())
        fail("--png takes T:FILE (T in virtual seconds), not " + quoted(value));
    pictures_.push_back({seconds, value.substr(0, colon), addFile("--png", value.substr(colon + 1)), atEnd});
}

void Outputs::setCast(const std::string& path) { cast_ = addFile("--cast", path); }
void Outputs::setWav(const std::string& path) { wav_ = addFile("--wav", path); }

void Outputs::prepare(Options& options) {
    for (Picture& p : pictures_) {
        if (!p.atEnd && fromSeconds(p.seconds) > options.until) fail(afterTheEnd("--png", p.label, options.until));
    }
    const mode_t mode = 0666 & ~currentUmask();
    for (auto& f : files_) {
        // A folder would refuse the rename only at the end, and a device or
        // FIFO must never be renamed over.
        struct stat st;
        if (::stat(f->path.c_str(), &st) == 0 && !S_ISREG(st.st_mode))
            fail(std::string(f->option) + ": " + quoted(f->path) +
                 (S_ISDIR(st.st_mode) ? " is a folder" : " is not a regular file"));
        f->temp = f->path + ".tmp-XXXXXX";
        f->fd = ::mkstemp(f->temp.data());
        if (f->fd < 0) {
            const std::string reason = std::strerror(errno);
            f->temp.clear();
            fail(std::string(f->option) + ": cannot create " + quoted(f->path) + ": " + reason);
        }
        ::fchmod(f->fd, mode);
    }
    for (Picture& p : pictures_) {
        if (p.atEnd) continue;
        options.probes.push_back({fromSeconds(p.seconds), [&p] {
                                      p.page = platform::machine::snapshotPage();
                                      p.taken = true;
                                  }});
    }
    if (cast_) {
        recorder_ = std::make_unique<cast::Recorder>();
        // One frame per moment, the screen after everything stamped then.
        options.afterMoment = [this] { recorder_->sample(toSeconds(now())); };
    }
}

void Outputs::finish(const Outcome& outcome) {
    for (const Picture& p : pictures_) {
        if (!p.atEnd && !p.taken) fail(afterTheEnd("--png", p.label, outcome.endTime));
        platform::picture::Image image = platform::picture::drawScreen(p.atEnd ? outcome.page : p.page);
        if (aspect_) image = platform::picture::stretchRows(image, platform::picture::kAspectHeight);
        const std::string png = platform::picture::encodePng(image);
        if (!p.file->write(png.data(), png.size())) fail(p.file->reason());
    }
    if (cast_) {
        recorder_->finish(toSeconds(outcome.endTime), outcome.page);
        if (!cast_->write(recorder_->text().data(), recorder_->text().size())) fail(cast_->reason());
    }
    if (wav_) {
        const std::int64_t frames = sound::frameAtOrAfter(outcome.endTime);
        if (frames * 2 > sound::kWavMaxDataBytes)
            fail("--wav: the run's " + secondsText(outcome.endTime) + " s are more than a WAV file holds (" +
                 std::to_string(sound::kWavMaxDataBytes / 2 / sound::kSampleRate) + " s); end it sooner with --until");
        unsigned char header[sound::kWavHeaderBytes];
        sound::fillWavHeader(header, static_cast<std::uint32_t>(frames * 2));
        bool ok = wav_->write(header, sizeof header);
        std::vector<unsigned char> bytes;
        sound::renderHistory(outcome.sound, 0, outcome.endTime, [&](const std::int16_t* samples, std::size_t n) {
            if (!ok) return;
            bytes.resize(n * 2);
            for (std::size_t i = 0; i < n; ++i) sound::putLe16(&bytes[2 * i], static_cast<std::uint16_t>(samples[i]));
            ok = wav_->write(bytes.data(), bytes.size());
        });
        if (!ok) fail(wav_->reason());
    }
    for (auto& f : files_) {
        if (::close(f->fd) != 0) {
            f->fd = -1;
            fail(f->reason());
        }
        f->fd = -1;
    }
    for (auto& f : files_) {
        if (::rename(f->temp.c_str(), f->path.c_str()) != 0) fail(f->reason());
        f->temp.clear();
    }
}

}  // namespace sim
