#include "outputs/record/live_trace.h"

#include <cstdlib>
#include <mutex>

#include "outputs/record/trace_output.h"
#include "platform/user_values.h"
#include "platform/visible_text.h"

namespace record {
namespace {

// Events come from every thread of the machine; one lock puts them in order,
// and a stamp taken a little before another's never goes back in time.
class LiveTrace final : public platform::events::Recorder {
public:
    // Made beside its place, then renamed there at once: the file is whole
    // from the first write on and grows where it is.
    bool create(const std::string& path, std::string& error) {
        path_ = path;
        return output_.create(path, false, error) && output_.commit(error);
    }

    std::string failure() {
        std::lock_guard g(mutex_);
        return failure_;
    }

    void record(const platform::events::Event& event) override {
        std::lock_guard g(mutex_);
        if (closed_) return;
        platform::events::Event e = event;
        if (e.time < last_) e.time = last_;
        last_ = e.time;
        model_.record(e);
        std::string error;
        if (!output_.flush(0, error)) {
            // Reported after the end, as a failed WAV write is.
            failure_ = "zolt: ZOLT_TRACE: writing the trace file '" + platform::shownValue(path_) + "' failed: " +
                       error + "; the trace ends there\n";
            close();
            return;
        }
        if (model_.ended()) {
            model_.finish(e.time);
            (void)output_.flush(0, error);
            close();
        }
    }

private:
    void close() {
        output_.close();
        closed_ = true;
    }

    std::mutex mutex_;
    RunModel model_;
    TraceOutput output_{model_};
    std::string path_, failure_;
    Time last_ = 0;
    bool closed_ = false;
};

// Never destroyed: a thread may report an event while the process ends.
LiveTrace* trace = nullptr;

}  // namespace

bool startLiveTrace(std::string& error) {
    const char* path = std::getenv("ZOLT_TRACE");
    if (!platform::values::given(path)) return true;  // empty is unset, as for every variable
    if (!trace) trace = new LiveTrace;
    std::string why;
    if (!trace->create(path, why)) {
        error = "zolt: ZOLT_TRACE: cannot create the trace file '" + platform::shownValue(path) + "': " + why;
        return false;
    }
    platform::events::recorder = trace;
    return true;
}

std::string liveTraceFailure() { return trace ? trace->failure() : ""; }

}  // namespace record
