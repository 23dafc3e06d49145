#pragma once

#include <functional>

// SIGTERM, SIGINT and SIGHUP (kill, Ctrl+C, the end of the user's session) handed to
// the program's event loop, so that it ends in order instead of being cut off or, as
// with the embedded database engine's own handlers, not ending at all.
//
// The signals are blocked in every thread and read from a signalfd, whose socket
// notifier calls the function given to install() on the main thread, also while a
// modal dialog runs its own event loop. Blocked, they neither reach the handlers the
// engine sets for itself nor interrupt the engine's threads in their waits (an
// interrupted wait there leaves the database hanging at the next detach).
namespace TerminationSignals {

// Blocks the three signals in the calling thread and every thread it starts later:
// call it first thing in main(), before any thread exists.
void block();
// Starts handling the three signals with onSignal (called with the signal's number).
// Call it on the main thread, once its QCoreApplication exists.
void install(std::function<void(int signal)> onSignal);
// The default handling again.
void uninstall();
// For a child process, between fork and exec: the program it runs gets the three
// signals as usual (a blocked signal mask is inherited across exec). Async-signal-safe.
void unblockInChild();
// Ends the process as the signal itself would (its default action).
[[noreturn]] void endAs(int signal);
// "SIGTERM", "SIGINT", "SIGHUP" or the number.
const char *name(int signal);

} // namespace TerminationSignals
