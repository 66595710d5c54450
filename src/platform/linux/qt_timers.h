// The window's timers 2..8 (7 the "Network" show's, 8 sound sync's) as precise QTimers.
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
    static constexpr int kLast = 8;

    explicit QtTimers(SyncHook& sync);
    ~QtTimers() override;

    void setSink(EventSink* sink) { sink_ = sink; }

    // Numbers outside 2..8 are ignored.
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

    SyncHook& sync_;
    EventSink* sink_ = nullptr;
    std::array<std::unique_ptr<Slot>, kLast - kFirst + 1> slots_;
};

}  // namespace lampgrid
