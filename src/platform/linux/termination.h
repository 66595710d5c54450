// However the program ends, the board must not be left with a row lit at
// full current: the column registers are cleared first. Closing the window
// does that through the window logic; this covers the rest: SIGINT, SIGTERM
// and SIGHUP, crashes, std::terminate and Qt's fatal messages, exit() and
// quick_exit() from anywhere (Qt's own when the display goes away), and a
// stop from the terminal. These ways out write the data register's 0 before
// the strobes (kColumnClearFromAnyState), since nothing is known of what was
// written last, and nothing reaches the port after them.
#pragma once

#include <functional>

#include "platform/platform.h"

namespace lampgrid {

class PpdevPort;

}  // namespace lampgrid

namespace lampgrid::termination {

// The port whose column registers are cleared on the way out; nullptr for
// none. Only a port already open is written to, since that takes nothing
// but ioctl calls, which a signal handler may make. A failed allocation
// darkens it too, before std::bad_alloc is thrown.
void setBoard(PpdevPort* port);

// The six writes that clear both column registers.
void clearColumns(PortIo& port);

// Registers the exit() and quick_exit() handlers, once per process. Called
// when the port has just been opened for the first time, so that they run
// before whatever the opening itself registered (a logging port shim, for
// one) is torn down.
void armExitHandlers();

// Installs the handlers, once per process. A QCoreApplication must exist:
// SIGINT, SIGTERM and SIGHUP are taken to the event loop, so the clearing
// never lands in the middle of a row being written; a second such signal
// while the first still waits ends the program from the handler itself.
void install();

// Ends the process at once: no further event, no destructors.
[[noreturn]] void endNow(int status);

// What SIGINT, SIGTERM and SIGHUP do once the event loop has them, after the
// board is dark: the program's own way out (the window's close, which keeps
// the work), or, with none set, endNow. A way out that has not ended the
// program within kEndSignalLimitMs is cut short, as is one that a second
// such signal finds still under way.
void setEndHandler(std::function<void()> handler);
inline constexpr int kEndSignalLimitMs = 10'000;

// The exit status for a program that ends with `status` while an end signal
// is being handled: 128 + that signal, as a shell expects of it.
int endStatus(int status);

}  // namespace lampgrid::termination
