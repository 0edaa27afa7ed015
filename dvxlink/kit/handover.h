#pragma once

#include <mutex>

// The one lock under which the search thread and the caller's thread hand over the objects they
// share: the current driver (made by the search, closed and deleted by the close export) and the
// debug log file (written by both, closed by the close export). It is held only for the hand-over
// itself, never across a factory call, a link wait or a file write.
namespace DVX {

std::mutex& HandOverLock();

} // namespace DVX
