/*
 * Turns the stream of machine events into a consistent account of the run and passes it to the
 * views through tell. For each worker it keeps the state its label implies and whether it is in
 * its turn; update combines the two and reports an activity when the result changes. At most one
 * turn is open at a time, tracked by open_, and beginning another, the end event or finish closes
 * it. After finish, further events are ignored.
 */
#include "outputs/record/run_model.h"

namespace record {

const char* outcomeName(Outcome outcome) {
    switch (outcome) {
        case Outcome::item: return "Элемент";
        case Outcome::timeOut: return "Время вышло";
        case Outcome::stopped: return "Остановлен";
        case Outcome::waited: return "Ожидание";
    }
    return "?";
}

namespace {

Activity activityOf(Label label) {
    switch (label) {
        case Label::waiting: return Activity::waiting;
        case Label::stopped: return Activity::stopped;
        default: return Activity::ready;
    }
}

}  // namespace

// Null for an id that is no worker. update and closeTurn dereference the result unchecked, so
// their callers must pass a worker's id.
RunModel::Worker* RunModel::worker(std::uint8_t id) {
    return isWorker(id) ? &workers_[workerIndex(id)] : nullptr;
}

void RunModel::update(std::uint8_t id, Time time) {
    Worker& w = *worker(id);
    // A running turn hides the base state, which shows again once the turn closes.
    const Activity now = w.inTurn ? Activity::inTurn : w.base;
    if (now == w.shown) return;
    w.shown = now;
    tell([&](View& v) { v.activity(id, now, time); });
}

void RunModel::closeTurn(std::uint8_t id, Time time, bool finished, Outcome outcome) {
    Worker& w = *worker(id);
    w.inTurn = false;
    open_ = -1;
    // A completed turn that changed no label and touched no buffer is not reported as a turn; one
    // cut short is reported even then.
    if (w.changed || !finished) {
        const Turn turn{id, w.begin, time, finished, outcome, w.items};
        tell([&](View& v) { v.turn(turn); });
    }
    // Must follow the reset of inTurn, or the worker would still count as being in its turn.
    update(id, time);
}

void RunModel::closeOpenTurn(Time time) {
    // open_ holds an index, not a thread id, so it is mapped back first. The outcome is a filler,
    // as the turn did not finish.
    if (open_ >= 0) closeTurn(zolt::workerThread(open_), time, false, Outcome::item);
}

void RunModel::record(const Event& e) {
    if (finished_) return;
    Worker* w = worker(e.subject);
    switch (e.kind) {
        case platform::events::Kind::turnBegin:
            if (!w) return;
            // A turn still open here got no end event; closing it first keeps open_ and the inTurn
            // flags in step.
            closeOpenTurn(e.time);
            w->inTurn = true;
            w->changed = false;
            w->begin = e.time;
            w->items = 0;
            open_ = workerIndex(e.subject);
            update(e.subject, e.time);
            break;
        case platform::events::Kind::turnEnd:
            if (w && w->inTurn) closeTurn(e.subject, e.time, true, static_cast<Outcome>(e.value));
            break;
        case platform::events::Kind::state: {
            if (!w) return;
            const auto label = static_cast<Label>(e.value);
            // Writing the same label again does not count as a change, though the views are still
            // told of it.
            if (label != w->label) w->changed = true;
            w->label = label;
            w->base = activityOf(label);
            tell([&](View& v) { v.label(e.subject, label, e.time); });
            update(e.subject, e.time);
            break;
        }
        case platform::events::Kind::buffer:
            // The event names the buffer and not the worker, so the change is credited to
            // whoever's turn is open.
            if (open_ >= 0) {
                workers_[open_].changed = true;
                ++workers_[open_].items;
            }
            tell([&](View& v) { v.buffer(e.subject, e.value, e.time); });
            break;
        case platform::events::Kind::key:
            tell([&](View& v) { v.key(static_cast<std::uint8_t>(e.value), e.time); });
            break;
        case platform::events::Kind::speaker:
            break;
        case platform::events::Kind::value:
            // setValue indexes with field - 1 and does no check of its own.
            if (e.subject >= 1 && e.subject <= 6) setValue(e.subject, static_cast<std::int32_t>(e.value), e.time);
            break;
        case platform::events::Kind::drain:
            // The shutdown stops the producers and makes the consumers active
            // without writing their labels, and sets the consumers' quanta
            // without writing them.
            setValue(zolt::quantumSlot(zolt::kTextConsumer), static_cast<int>(e.value & 0xFF), e.time);
            // The two quanta share one value, a byte each: 0x0503 gives the text consumer 3 and
            // the square consumer 5.
            setValue(zolt::quantumSlot(zolt::kSquareConsumer), static_cast<int>((e.value >> 8) & 0xFF), e.time);
            for (std::uint8_t id = kFirstWorker; id <= kLastWorker; ++id) {
                // The stored label stays as last written, so later state events are still compared
                // with it.
                worker(id)->base = zolt::isProducer(id) ? Activity::stopped : Activity::ready;
                update(id, e.time);
            }
            tell([&](View& v) { v.drain(e.time); });
            break;
        case platform::events::Kind::choice:
            // Here the subject is compared as an index from 0, not as a worker id.
            if (e.subject < kWorkers) tell([&](View& v) { v.choice(e.subject, e.value, e.time); });
            break;
        case platform::events::Kind::end:
            // Ended from another flow (a signal) while a turn was running.
            closeOpenTurn(e.time);
            // Only marks the end: the views are completed by a separate call to finish.
            ended_ = true;
            tell([&](View& v) { v.end(e.value, e.time); });
            break;
    }
}

void RunModel::setValue(int field, int value, Time time) {
    if (values_[field - 1] == value) return;
    values_[field - 1] = value;
    tell([&](View& v) { v.value(field, value, time); });
}

void RunModel::finish(Time time) {
    if (finished_) return;
    // Comes before the views finish, so that they still receive the cut turn and the worker's last
    // activity.
    closeOpenTurn(time);
    tell([&](View& v) { v.finish(time); });
    finished_ = true;
}

// Gives one view the ending that finish would give, but leaves the model unchanged, so the run can
// go on being recorded afterwards.
void RunModel::finishCopy(View& view, Time time) const {
    if (!finished_ && open_ >= 0) {
        // As closeOpenTurn: the turn cut short, then the worker as its state says.
        const std::uint8_t id = zolt::workerThread(open_);
        const Worker& w = workers_[open_];
        view.turn(Turn{id, w.begin, time, false, Outcome::item, w.items});
        if (w.base != w.shown) view.activity(id, w.base, time);
    }
    view.finish(time);
}

}  // namespace record
