// What each system sets for the whole process before a program's own work.
#pragma once

namespace outro {

// POSIX: a full file or a reader gone shows as a failed write, not as SIGXFSZ or SIGPIPE. Windows:
// no dialog of the system for a fault or a missing drive, and the timer at 1 ms for the pacing.
void set_up_process();

}  // namespace outro
