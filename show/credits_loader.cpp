// The credits loader: reads "surpri~1.txt" line by line into credit_lines, then the 27 empty entries.
#include <array>
#include <cstddef>
#include <cstdint>
#include <new>

#include "show/error_sites.h"
#include "show/show.h"

namespace outro {

namespace {

constexpr std::size_t kBufferBytes = 128;
constexpr std::size_t kLongestText = 32750;
constexpr std::int32_t kHighestIndex = 32767;  // 2-byte entries in 64 KB
constexpr std::uint8_t kCarriageReturn = 13;
constexpr std::uint8_t kLineFeed = 10;
constexpr std::uint8_t kEndOfData = 26;  // Ctrl-Z
constexpr int kTrailingEmptyEntries = 27;
// The most credits a show takes, as the web page's file limit: more is out of memory (error 7) at
// once rather than a host's memory and minutes spent on a list nobody reads to its end.
constexpr std::size_t kMostCreditsBytes = 32 << 20;

// Out of memory while the list grows or a line is stored becomes run-time error 7.
template <typename Action>
void out_of_memory_is_error(ErrorSite site, Action&& action) {
  try {
    action();
  } catch (const std::bad_alloc&) {
    raise_error(ErrorNumber::out_of_memory, site, "out of memory");
  }
}

// The open credits file read through a 128-byte buffer; the first block is read at once.
class CreditsReader {
 public:
  CreditsReader(DosFile& file, FrontEnd& host) : file_(file), host_(host) { refill(); }

  // True when no byte remains or the next byte is Ctrl-Z.
  bool at_end() { return !has_byte() || buffer_[next_] == kEndOfData; }

  // One line up to CR or CR LF (consumed), the end of the file or a Ctrl-Z (left for at_end).
  Text read_line() {
    Text line;
    for (;;) {
      if (at_end()) {
        if (line.empty()) {
          raise_error(ErrorNumber::no_data, sites::credits_no_data, "no data before the end of the file");
        }
        return line;
      }
      const std::uint8_t byte = buffer_[next_++];
      if (byte == kCarriageReturn) {
        if (has_byte() && buffer_[next_] == kLineFeed) ++next_;
        return line;
      }
      if (line.size() == kLongestText) {
        raise_error(ErrorNumber::line_too_long, sites::credits_store, "a line has more than 32,750 bytes");
      }
      out_of_memory_is_error(sites::credits_store, [&] { line.push_back(static_cast<char>(byte)); });
    }
  }

 private:
  bool has_byte() {
    if (next_ == count_ && !end_of_file_) refill();
    return next_ < count_;
  }

  // Once a read reports the end, the file is not read again, so a device cannot keep it going.
  void refill() {
    next_ = 0;
    DosResult<std::size_t> got = file_.read(buffer_, host_);
    if (!got) raise_error(error_number_for(got.error().error), sites::credits_read, got.error().detail);
    count_ = *got;
    end_of_file_ = count_ == 0;
    read_bytes_ += count_;
    if (read_bytes_ > kMostCreditsBytes) {
      raise_error(ErrorNumber::out_of_memory, sites::credits_store, "out of memory");
    }
  }

  DosFile& file_;
  FrontEnd& host_;
  std::array<std::uint8_t, kBufferBytes> buffer_{};
  std::size_t count_ = 0;
  std::size_t next_ = 0;
  std::size_t read_bytes_ = 0;
  bool end_of_file_ = false;
};

// Grows the list so that its highest index is `highest`, keeping the entries it has.
void grow_to(std::vector<Text>& lines, std::int32_t highest, ErrorSite site) {
  if (highest < 0 || highest > kHighestIndex) {
    raise_error(ErrorNumber::index_out_of_range, site, "more than 32,739 lines");
  }
  const auto entries = static_cast<std::size_t>(highest) + 1;
  if (entries > lines.size()) out_of_memory_is_error(site, [&] { lines.resize(entries); });
}

void read_credits(Show& show) {
  std::vector<Text> lines(2);
  std::int16_t i = 1;
  const DosResult<void> opened = show.credits_file.open_for_reading(show.options.credits_directory, kCreditsFileName);
  if (!opened) raise_error(error_number_for(opened.error().error), sites::credits_open, opened.error().detail);
  CreditsReader reader(show.credits_file, show.machine.front_end());
  do {
    grow_to(lines, i, sites::credits_grow);
    lines[static_cast<std::size_t>(i)] = reader.read_line();
    i = wrap16(i + 1);
  } while (!reader.at_end());
  show.credits_file.close();

  const std::int16_t count = i;
  for (int j = 1; j <= kTrailingEmptyEntries; ++j) {
    const std::int32_t entry = std::int32_t{count} + j;
    grow_to(lines, entry, sites::credits_grow_empty_entries);
    lines[static_cast<std::size_t>(entry)].clear();
  }
  show.vars.credit_lines = std::move(lines);
  show.vars.credit_count = count;
}

}  // namespace

void load_credits(Show& show) {
  try {
    read_credits(show);
  } catch (...) {
    show.credits_file.close();
    throw;
  }
}

}  // namespace outro
