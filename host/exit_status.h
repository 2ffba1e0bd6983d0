// The exit statuses of both programs (and the page's), written once. Besides these, a show that ran
// to its end or was stopped by Ctrl+Break ends with 0, and a run-time error of the show with its
// error number (ErrorNumber, services/run_time_error.h).
#pragma once

namespace outro {

// A setting or option that cannot be taken, an output that cannot be used or written, no ffmpeg.
inline constexpr int kUsageStatus = 2;
// Memory ran out outside the show's own handling: the show's out-of-memory error number.
inline constexpr int kOutOfMemoryStatus = 7;
// The X display is lost (the server ended, the connection broke) or refuses one of the window's
// requests (its window destroyed by another client): EX_UNAVAILABLE.
inline constexpr int kDisplayLostStatus = 69;
// An internal error: an exception the program does not handle itself.
inline constexpr int kInternalErrorStatus = 70;
// The system refuses the program a process or a thread: EX_OSERR.
inline constexpr int kSystemRefusalStatus = 71;

// Stopped by signal `signal` (SIGINT, SIGTERM, SIGHUP) after removing what was unfinished: the
// status a shell reports for a death by that signal.
constexpr int signal_status(int signal) { return 128 + signal; }

}  // namespace outro
