// What no process can catch for itself (SIGKILL, SIGSTOP, the kernel's
// out-of-memory kill) must not leave a row of the board lit either. So the
// program runs as two processes: a small supervisor that opens and claims
// the port and starts the window as its child, which writes through the same
// claimed descriptor, and that clears the board the moment the child stops,
// is killed or ends. The kernel says a killed process has ended only once it
// has been torn down, which on a busy machine takes many milliseconds; so the
// supervisor also watches what the child's port has lit (in memory the two
// share) and darkens a row that has stayed lit longer than the row limit
// with no write since. It does nothing else: no Qt, no threads, no
// allocation after the fork.
#pragma once

#include <string>

namespace lampgrid {

// Opens and claims the port at `path`, darkens the board and starts the
// program again (`argv`, the program's own) as its child, handing it the
// claimed descriptor. Returns in that child only, with the descriptor, which
// its port takes over (LinuxPlatform::Options::claimedPort). The parent
// stays behind as the supervisor until the child ends, and then ends as the
// child did.
//
// Returns -1 without forking when the port cannot be had (the program then
// opens it itself, as it would without a supervisor, and reports why) or
// when no child can be started.
//
// Call it first thing in main, before any thread is started.
int superviseBoard(const std::string& path, char** argv);

// Whether the calling process runs under a supervisor of the board.
bool boardSupervised();

struct SharedBoardState;
// Under a supervisor: what the port shares with it (PpdevPort::shareState);
// else nullptr.
SharedBoardState* supervisedBoardState();

}  // namespace lampgrid
