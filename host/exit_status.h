// The exit statuses of both programs (and the page's), written once. Besides these, a show that ran
// to its end or was stopped by Ctrl+Break ends with 0, and a run-time error of the show with its
// error number (ErrorNumber, services/run_time_error.h).
#pragma once

namespace outro {

// A setting or option that cannot be taken, an output that cannot be used or written, no ffmpeg.
inline constexpr int kUsageStatus = 2;
// Memory ran out outside the show's own handling: the show's out-of-memory error number.
inline constexpr int kOutOfMemoryStatus = 7;
// An internal error: an exception the program does not handle itself.
inline constexpr int kInternalErrorStatus = 70;

// Stopped by signal `signal` (SIGINT, SIGTERM, SIGHUP) after removing what was unfinished: the
// status a shell reports for a death by that signal.
constexpr int signal_status(int signal) { return 128 + signal; }

}  // namespace outro
