#include "platform/linux/qt_timers.h"

namespace lampgrid {

QtTimers::QtTimers(SyncHook& sync) : sync_(sync) {
    for (int n = kFirst; n <= kLast; ++n) {
        if (!exists(n)) continue;
        auto s = std::make_unique<Slot>();
        s->timer.setTimerType(Qt::PreciseTimer);
        QObject::connect(&s->timer, &QTimer::timeout, [this, n] {
            if (sink_) sink_->timerStep(n);
            sync_.runNow();
        });
        slots_[static_cast<std::size_t>(n - kFirst)] = std::move(s);
    }
}

QtTimers::~QtTimers() = default;

bool QtTimers::exists(int timer) { return (timer >= kFirst && timer <= kSoundSyncTimer) || timer == kAutosaveTimer; }

QtTimers::Slot* QtTimers::slot(int timer) {
    if (!exists(timer)) return nullptr;
    return slots_[static_cast<std::size_t>(timer - kFirst)].get();
}

const QtTimers::Slot* QtTimers::slot(int timer) const {
    if (!exists(timer)) return nullptr;
    return slots_[static_cast<std::size_t>(timer - kFirst)].get();
}

// A period of 0 (or less) keeps an enabled timer from ever stepping, as the
// window's timers always behaved; a QTimer of 0 ms would instead step at
// every pass of the event loop.
void QtTimers::restart(Slot& s) {
    if (s.enabled && s.milliseconds > 0)
        s.timer.start(s.milliseconds);
    else
        s.timer.stop();
}

void QtTimers::setEnabled(int timer, bool enabled) {
    Slot* s = slot(timer);
    if (!s || s->enabled == enabled) return;
    s->enabled = enabled;
    restart(*s);
}

void QtTimers::setInterval(int timer, int milliseconds) {
    Slot* s = slot(timer);
    if (!s) return;
    s->milliseconds = milliseconds;
    restart(*s);
}

bool QtTimers::isActive(int timer) const {
    const Slot* s = slot(timer);
    return s && s->timer.isActive();
}

int QtTimers::interval(int timer) const {
    const Slot* s = slot(timer);
    return s ? s->milliseconds : 0;
}

}  // namespace lampgrid
