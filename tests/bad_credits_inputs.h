// Credits inputs that the host can produce, even for root, each with the outcome the show must give.
#pragma once

#include <filesystem>
#include <functional>
#include <map>
#include <ostream>
#include <string>
#include <utility>
#include <vector>

#include "services/run_time_error.h"

namespace outro::testing {

// The credits directory a case prepared, and what must stay alive while the show reads it.
class PreparedCredits {
 public:
  PreparedCredits() = default;
  PreparedCredits(PreparedCredits&& other) noexcept
      : directory(std::move(other.directory)),
        releases(std::exchange(other.releases, {})),
        unavailable(std::move(other.unavailable)) {}
  PreparedCredits& operator=(PreparedCredits&&) = delete;
  ~PreparedCredits() {
    for (auto it = releases.rbegin(); it != releases.rend(); ++it) (*it)();
  }

  std::filesystem::path directory;            // given to the show as its credits directory
  std::vector<std::function<void()>> releases;  // run when the case is over (close a lease, ...)
  std::string unavailable;                    // why this host cannot produce the case; empty if it can
};

struct CreditsCase {
  std::string name;   // a part of a test name: letters and digits
  int status = 0;     // the exit status: the run-time error number, 0 when the show runs to its end
  std::uint32_t site = 0;  // the pgm-ctr number of the report: where the error is raised
  std::string detail;  // the end of the standard-error line: the host's words on the cause
  int lines = 0;       // lines of the file when the show runs (status 0)
  std::string scroller_last_row;  // row 1 of the scroller's last screen when the show runs
  bool directory_unusable = false;  // the credits directory itself is missing or not a directory
  std::function<PreparedCredits(const std::filesystem::path& folder)> prepare;  // folder: empty, writable
};

// Every loader failure that a Linux host produces on a local file system, one case per means.
std::vector<CreditsCase> loader_failure_cases();
// Inputs at the loader's limits that must load and run the whole show.
std::vector<CreditsCase> loader_passing_cases();

// Snapshots take a PNG per pause, one per credit line: files of more lines are run without them.
inline constexpr int kMostLinesWithSnapshots = 100;

// The 30 rows of the scroller's last screen: the last row of the last line alone on row 1.
std::vector<std::string> scroller_end_screen(const CreditsCase& c);
// The 25 rows of the text screen after a run-time error: the report alone on row 2.
std::vector<std::string> report_screen(int number, std::uint32_t site);
// The 25 rows of the text screen after a normal end.
std::vector<std::string> power_failure_screen();
// Whether `line` is the one standard-error line of the case: `prefix` (the program's name and ": ",
// or nothing for the show's own line), "run-time error N at pgm-ctr: P: ", the cause, the credits
// directory and the detail, without a line end.
bool is_error_line(const std::string& line, const CreditsCase& c, const std::filesystem::path& directory,
                   const std::string& prefix);

// Name, type, size and modification time of everything under `root` (symbolic links not followed),
// the root's own time included; `except` names a file left out.
std::map<std::string, std::string> folder_listing(const std::filesystem::path& root, const std::string& except = {});

// Cases print as their names in test messages.
void PrintTo(const CreditsCase& c, std::ostream* out);

// The name a value-parameterised test gets from its case.
struct CaseName {
  std::string operator()(const auto& info) const { return info.param.name; }
};

}  // namespace outro::testing
