// The bad credits inputs: files, directories, FIFOs, sockets, links and leases made in a temp folder.
#include "bad_credits_inputs.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <fstream>
#include <stdexcept>

#include "show/show.h"

namespace outro::testing {

namespace {

namespace fs = std::filesystem;

// Builds the folders that the credits loader is tested on, and the screens and error lines
// expected from each. A CreditsCase pairs the expected outcome with a `prepare` function, so
// nothing is created until a test calls it with an empty folder. The small helpers put a file,
// link, socket or lease under the credits file's name and return a PreparedCredits, which holds
// the clean-up steps and says whether the host could produce the case. The remaining functions
// compute what the screen, standard error and folder should show afterwards.
const fs::path kName = kCreditsFileName;

// Binary mode keeps CR LF and the Ctrl+Z byte exactly as the case spells them.
void write_file(const fs::path& file, const std::string& bytes) {
  std::ofstream out(file, std::ios::binary);
  out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
  // The explicit flush brings a failed open or write to light here; the stream's destructor would
  // swallow it.
  if (!out.flush()) throw std::runtime_error("cannot write " + file.string());
}

// The message takes its cause from errno, so `done` has to come from a call that sets it.
void check(bool done, const std::string& what) {
  if (!done) throw std::runtime_error(what + ": " + std::strerror(errno));
}

// `count` short CR LF lines.
std::string short_lines(int count) {
  std::string bytes;
  for (int i = 0; i < count; ++i) bytes += "line " + std::to_string(i) + "\r\n";
  return bytes;
}

PreparedCredits in(const fs::path& folder) {
  PreparedCredits prepared;
  prepared.directory = folder;
  return prepared;
}

PreparedCredits file_of(const fs::path& folder, const std::string& bytes, const fs::path& name = kName) {
  write_file(folder / name, bytes);
  return in(folder);
}

// The target is stored as written and need not exist. A relative one is resolved from the link's
// own folder, so passing kName makes the link point to itself.
PreparedCredits link_to(const fs::path& folder, const fs::path& target) {
  fs::create_symlink(target, folder / kName);
  return in(folder);
}

// A link to a host file whose first read fails with `read_errno`, if this host has one.
PreparedCredits link_to_failing_read(const fs::path& folder, const char* target, int read_errno) {
  PreparedCredits prepared = link_to(folder, target);
  const int fd = ::open(target, O_RDONLY | O_CLOEXEC);
  char byte[128];
  // The chain stops at a failed open, so errno is compared only after a failed read, and before
  // close can change it. A host that behaves differently gets the case marked unavailable instead
  // of a wrong expectation.
  const bool fails = fd >= 0 && ::read(fd, byte, sizeof byte) < 0 && errno == read_errno;
  if (fd >= 0) ::close(fd);
  if (!fails) prepared.unavailable = std::string("reading ") + target + " does not fail with " + std::strerror(read_errno);
  return prepared;
}

// A listening-free UNIX socket bound under the file's name: opening it fails with ENXIO.
PreparedCredits unix_socket(const fs::path& folder) {
  PreparedCredits prepared = in(folder);
  const std::string path = (folder / kName).string();
  sockaddr_un address{};
  address.sun_family = AF_UNIX;
  // The path needs room for its terminating zero, which the copy below includes, so a path exactly
  // as long as sun_path is already too long.
  if (path.size() >= sizeof address.sun_path) {
    prepared.unavailable = "socket path too long: " + path;
    return prepared;
  }
  std::memcpy(address.sun_path, path.c_str(), path.size() + 1);
  const int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
  check(fd >= 0, "socket");
  // The result is kept so that the descriptor is closed before a failure throws. Closing does not
  // remove the bound name from the folder.
  const bool bound = ::bind(fd, reinterpret_cast<const sockaddr*>(&address), sizeof address) == 0;
  ::close(fd);
  check(bound, "bind " + path);
  return prepared;
}

// The file held under a write lease by this process: any other open of it, for reading too,
// breaks the lease, and a non-blocking open fails at once with EWOULDBLOCK. The lease-break
// signal (SIGIO, fatal by default) is ignored while the lease is held.
PreparedCredits under_write_lease(const fs::path& folder) {
  PreparedCredits prepared = file_of(folder, "locked\r\n");
  struct sigaction ignore {}, saved{};
  ignore.sa_handler = SIG_IGN;
  sigaction(SIGIO, &ignore, &saved);
  // Registered first so that it runs last: releases go in reverse order, so the lease's descriptor
  // is closed before SIGIO gets its old action back. It also restores the signal if the open below
  // throws.
  prepared.releases.push_back([saved] { sigaction(SIGIO, &saved, nullptr); });
  const int fd = ::open((folder / kName).c_str(), O_RDONLY | O_CLOEXEC);
  check(fd >= 0, "open for the lease");
  prepared.releases.push_back([fd] { ::close(fd); });
  // Linux grants a write lease only while the file is open nowhere else; file_of has already
  // closed its stream.
  if (::fcntl(fd, F_SETLEASE, F_WRLCK) != 0) prepared.unavailable = std::string("no write lease: ") + std::strerror(errno);
  return prepared;
}

PreparedCredits sparse_file(const fs::path& folder, off_t bytes) {
  const int fd = ::open((folder / kName).c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
  check(fd >= 0, "create the sparse file");
  // Growing the empty file leaves a hole that reads as zeros and takes almost no disk space, so
  // the loader meets one endless line without a line end.
  const bool sized = ::ftruncate(fd, bytes) == 0;
  ::close(fd);
  check(sized, "ftruncate");
  return in(folder);
}

// The last 30 bytes of a line of 32,750: what the scroller leaves on row 1 (32,750 = 409 x 80 + 30).
const std::string kLongestLineEnd = "the last 30 bytes of the line.";
const std::string kNoData = "no data before the end of the file";
const std::string kLongLine = "a line has more than 32,750 bytes";
// With 32,739 lines, credit_count is 32,740 and the scroller's last entry is 32,740 + 27 = 32,767,
// the largest 16-bit integer. One more line would wrap it.
const std::string kTooManyLines = "more than 32,739 lines";

}  // namespace

// The same host error can lead to different numbers: ENOENT is 53 when just the file is absent,
// but 76 when its directory is.
std::vector<CreditsCase> loader_failure_cases() {
  using F = const fs::path&;
  // The pgm-ctr numbers of opening the file, reading it and finding no data in it.
  const std::uint32_t open = 1342, read = 1398, no_data = 1405;
  const std::string no_entry = std::strerror(ENOENT);
  return {
      {"MissingFile", 53, open, no_entry, 0, "", false, [](F f) { return in(f); }},
      {"DanglingLink", 53, open, no_entry, 0, "", false, [](F f) { return link_to(f, "nowhere.txt"); }},
      {"EmptyFile", 62, no_data, kNoData, 0, "", false, [](F f) { return file_of(f, ""); }},
      {"CtrlZFirst", 62, no_data, kNoData, 0, "", false, [](F f) { return file_of(f, "\x1a" "after\r\n"); }},
      {"FifoWithoutWriter", 62, no_data, kNoData, 0, "", false,
       [](F f) {
         // With no writer, a non-blocking open for reading succeeds and the first read returns 0
         // bytes, just as at the end of an empty file.
         check(::mkfifo((f / kName).c_str(), 0644) == 0, "mkfifo");
         return in(f);
       }},
      {"DirectoryOfThatName", 75, open, std::strerror(EISDIR), 0, "", false,
       [](F f) {
         fs::create_directory(f / kName);
         return in(f);
       }},
      {"CreditsDirectoryMissing", 76, open, no_entry, 0, "", true,
       [](F f) { return in(f / "missing"); }},
      {"CreditsDirectoryIsAFile", 76, open, std::strerror(ENOTDIR), 0, "", true,
       [](F f) {
         write_file(f / "plain", "not a folder\r\n");
         return in(f / "plain");
       }},
      {"LinkLoop", 76, open, std::strerror(ELOOP), 0, "", false, [](F f) { return link_to(f, kName); }},
      {"UnixSocket", 68, open, std::strerror(ENXIO), 0, "", false, [](F f) { return unix_socket(f); }},
      {"WriteLeaseHeld", 70, open, std::strerror(EWOULDBLOCK), 0, "", false, [](F f) { return under_write_lease(f); }},
      {"ReadFailsWithIoError", 72, read, std::strerror(EIO), 0, "", false,
       [](F f) { return link_to_failing_read(f, "/proc/self/mem", EIO); }},
      {"ReadRejectedByDevice", 51, read, std::strerror(EINVAL), 0, "", false,
       [](F f) { return link_to_failing_read(f, "/proc/self/clear_refs", EINVAL); }},
      {"LineOf32751Bytes", 15, 1421, kLongLine, 0, "", false,
       [](F f) { return file_of(f, "short\r\n" + std::string(32751, 'L') + "\r\n"); }},
      {"SparseFileOf1GiB", 15, 1421, kLongLine, 0, "", false,
       [](F f) { return sparse_file(f, off_t{1} << 30); }},
      {"Lines32740", 9, 1493, kTooManyLines, 0, "", false,
       [](F f) { return file_of(f, short_lines(32740)); }},
  };
}

std::vector<CreditsCase> loader_passing_cases() {
  using F = const fs::path&;
  return {
      {"NameInCapitals", 0, {}, {}, 1, "found", false, [](F f) { return file_of(f, "found\r\n", "SURPRI~1.TXT"); }},
      {"LongestLine", 0, {}, {}, 1, kLongestLineEnd, false,
       [](F f) { return file_of(f, std::string(32750 - kLongestLineEnd.size(), 'L') + kLongestLineEnd); }},
      {"LongestLineThenMostLines", 0, {}, {}, 32739, "line 32737", false,
       [](F f) { return file_of(f, std::string(32750, 'L') + "\r\n" + short_lines(32738)); }},
  };
}

std::vector<std::string> report_screen(int number, std::uint32_t site) {
  std::vector<std::string> rows(25);
  rows[1] = "Error " + std::to_string(number) + " at pgm-ctr: " + std::to_string(site);
  return rows;
}

// The 28 empty entries after the last line take rows 2 to 29 and leave the cursor on row 30, which
// puts the end of that line on row 1.
std::vector<std::string> scroller_end_screen(const CreditsCase& c) {
  std::vector<std::string> rows(30);
  rows[0] = c.scroller_last_row;
  return rows;
}

std::vector<std::string> power_failure_screen() {
  std::vector<std::string> rows(25);
  rows[0] = "POWER FAILURE...";
  return rows;
}

// The start, the quoted file name with its directory, and the end are checked separately, so the
// wording of the cause between them stays free.
bool is_error_line(const std::string& line, const CreditsCase& c, const fs::path& directory,
                   const std::string& prefix) {
  const std::string start = prefix + "run-time error " + std::to_string(c.status) +
                            " at pgm-ctr: " + std::to_string(c.site) + ": ";
  const std::string where = "(\"" + std::string(kCreditsFileName) + "\" in " + directory.string() + ")";
  const std::string end = ": " + c.detail;
  return line.starts_with(start) && line.find(where) != std::string::npos && line.ends_with(end) &&
         line.find('\n') == std::string::npos;
}

std::map<std::string, std::string> folder_listing(const fs::path& root, const std::string& except) {
  std::map<std::string, std::string> listing;
  // A std::function, because the lambda has to call itself for subfolders.
  const std::function<void(const fs::path&)> add = [&](const fs::path& path) {
    const std::string key = path.lexically_relative(root).string();
    struct stat info {};
    // The root's own key is ".", so an empty `except` leaves nothing out. Excluding a folder also
    // drops its contents, and an entry that lstat cannot read is skipped.
    if (key == except || ::lstat(path.c_str(), &info) != 0) return;
    listing[key] = std::to_string(info.st_mode) + " " + std::to_string(info.st_size) + " " +
                   std::to_string(info.st_mtim.tv_sec) + "." + std::to_string(info.st_mtim.tv_nsec);
    // lstat reports a link as a link, so one that points to a folder is not entered and cannot
    // cause endless recursion.
    if (S_ISDIR(info.st_mode)) {
      for (const fs::directory_entry& entry : fs::directory_iterator(path)) add(entry.path());
    }
  };
  add(root);
  return listing;
}

void PrintTo(const CreditsCase& c, std::ostream* out) { *out << c.name; }

}  // namespace outro::testing
