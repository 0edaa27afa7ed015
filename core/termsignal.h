#pragma once

namespace core {

// SIGTERM (logout, shutdown, `kill`), SIGHUP (the terminal gone) and SIGINT (Ctrl+C) would end the
// process where it stands, leaving its private temporary folder (patients' data) and its study
// locks behind. Installed, each such signal instead marks the request (TerminationRequested) and
// writes one byte to a pipe whose read end the program's event loop watches, so that the program
// ends its loop and runs its usual clean-up. The handler does nothing but that.
//
// Returns the read end (non-blocking, close-on-exec), or -1 when the pipe or the handlers cannot
// be had; installs once per process and returns the same descriptor afterwards. Not thread-safe
// on the first call: made from main() before any thread starts.
int InstallTerminationPipe();

// Reads and drops every byte waiting on the pipe.
void DrainTerminationPipe(int readFd);

// A termination signal arrived since the pipe was installed. Long work that runs before or
// outside the event loop (an open during start-up) reads it through its progress and stops.
// Async-signal-safe to read; it stays set for the rest of the process.
bool TerminationRequested();

// Work the user started whose stop would lose it (a save, a split by days, an export): while one
// such scope lives, a termination signal is no cancel to it (TerminationStopsWork is false); the
// program still ends, once the work is done and its event loop runs again. Other work (an open, an
// import, an analysis) stops as before. User-interface thread only.
class FinishBeforeEnding
{
public:
    FinishBeforeEnding();
    ~FinishBeforeEnding();
    FinishBeforeEnding(const FinishBeforeEnding&) = delete;
    FinishBeforeEnding& operator=(const FinishBeforeEnding&) = delete;
};

// A termination signal arrived and no FinishBeforeEnding scope lives: long work reads it as a
// cancel.
bool TerminationStopsWork();

} // namespace core
