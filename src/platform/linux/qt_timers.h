// The window's timers 2..6, the "Network" show's and sound sync's (7, 8),
// and the platform's beside them up to kAutosaveTimer, as precise QTimers.
#pragma once

#include <QTimer>
#include <array>
#include <memory>

#include "platform/linux/qt_event_loop.h"
#include "platform/platform.h"

namespace lampgrid {

class QtTimers final : public Timers {
public:
    static constexpr int kFirst = 2;
    static constexpr int kLast = kAutosaveTimer;

    explicit QtTimers(SyncHook& sync);
    ~QtTimers() override;

    void setSink(EventSink* sink) { sink_ = sink; }

    // Other numbers are ignored.
    void setEnabled(int timer, bool enabled) override;
    void setInterval(int timer, int milliseconds) override;

    // For the tests: whether a timer is counting, and its period.
    bool isActive(int timer) const;
    int interval(int timer) const;

private:
    struct Slot {
        QTimer timer;
        bool enabled = false;
        int milliseconds = 1000;  // the period a timer has before anyone sets one
    };
    Slot* slot(int timer);
    const Slot* slot(int timer) const;
    static void restart(Slot& s);
    static bool exists(int timer);

    SyncHook& sync_;
    EventSink* sink_ = nullptr;
    std::array<std::unique_ptr<Slot>, kLast - kFirst + 1> slots_;
};

}  // namespace lampgrid
