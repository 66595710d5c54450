// Letting the event loop run for a while in a test, asleep between events.
#pragma once

#include <QEventLoop>
#include <QTimer>

namespace lampgrid {

inline void runEventsFor(int milliseconds) {
    QEventLoop loop;
    QTimer::singleShot(milliseconds, Qt::PreciseTimer, &loop, &QEventLoop::quit);
    loop.exec();
}

}  // namespace lampgrid
