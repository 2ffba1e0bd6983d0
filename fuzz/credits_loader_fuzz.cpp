// libFuzzer target: arbitrary bytes as "surpri~1.txt" through load_credits, checked against a small
// model of the file format: the same list of lines or the same run-time error, and the file closed.

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "fuzz/fuzz_support.h"
#include "show/show.h"
#include "tests/temp_folder.h"

namespace {

using namespace outro;
using fuzzing::check;

// What the file format says a credits file gives: an error number, or the lines 1..L.
struct Expected {
  int error = 0;
  std::vector<std::string_view> lines;
};

// The format, from its rules: the data ends at the end of the file or the first Ctrl-Z and must not
// be empty; a line ends at CR, with one LF directly after the CR belonging to the line end; a line
// end at the very end of the data starts no further line. Line n needs list index n (at most 32,767)
// and may hold 32,750 bytes; after L lines the 28 entries up to index L + 28 must fit as well.
Expected model_of_file(std::string_view bytes) {
  constexpr std::size_t kLongestLine = 32750;
  constexpr std::size_t kHighestIndex = 32767;
  constexpr std::size_t kEntriesAfterLines = 28;

  const std::string_view data = bytes.substr(0, bytes.find('\x1a'));
  if (data.empty()) return {62, {}};
  Expected expected;
  std::size_t at = 0;
  do {
    const std::size_t cr = data.find('\r', at);
    const std::string_view line = data.substr(at, cr == std::string_view::npos ? std::string_view::npos : cr - at);
    if (expected.lines.size() + 1 > kHighestIndex) return {9, {}};
    if (line.size() > kLongestLine) return {15, {}};
    expected.lines.push_back(line);
    if (cr == std::string_view::npos) break;
    at = cr + 1;
    if (at < data.size() && data[at] == '\n') ++at;
  } while (at < data.size());
  if (expected.lines.size() + kEntriesAfterLines > kHighestIndex) return {9, {}};
  return expected;
}

// One show, kept for the whole run: the loader sets only the credits variables and the file.
struct Loader : fuzzing::VirtualMachine {
  Loader() : show(machine, ShowOptions{}) { show.options.credits_directory = folder.path(); }
  testing::TempFolder folder;  // removed at exit
  Show show;
};

constexpr std::int16_t kUntouchedCount = -12345;
const Text kUntouchedEntry = "no list loaded";

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  static Loader loader;
  Show& show = loader.show;
  loader.folder.write(kCreditsFileName, {reinterpret_cast<const char*>(data), size});
  show.vars.credit_lines.assign(1, kUntouchedEntry);
  show.vars.credit_count = kUntouchedCount;

  const Expected expected = model_of_file({reinterpret_cast<const char*>(data), size});
  int error = 0;
  try {
    load_credits(show);
  } catch (const RunTimeError& raised) {
    error = raised.number();
  }
  check(!show.credits_file.is_open(), "the file is left open");
  check(error == expected.error, "run-time error number");

  const std::vector<Text>& lines = show.vars.credit_lines;
  if (error != 0) {
    check(lines.size() == 1 && lines[0] == kUntouchedEntry && show.vars.credit_count == kUntouchedCount,
          "a failed load changed the list");
    return 0;
  }
  const std::size_t count = expected.lines.size();
  check(show.vars.credit_count == static_cast<std::int16_t>(count + 1), "credit_count is L + 1");
  check(lines.size() == count + 29, "highest index is L + 28");
  check(lines[0].empty(), "entry 0 stays empty");
  for (std::size_t i = 0; i < count; ++i) check(lines[i + 1] == expected.lines[i], "a line as stored in the file");
  for (std::size_t i = count + 1; i < lines.size(); ++i) check(lines[i].empty(), "the entries after the lines are empty");
  return 0;
}
