// The ffmpeg child on POSIX: found on PATH, spawned without a shell, tied to this process, its
// exit status and its output checked.
#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <optional>
#include <string_view>

#include "frontends/render_tool/posix/tied_child.h"
#include "frontends/render_tool/video_container.h"
#include "frontends/render_tool/video_encoder.h"
#include "host/out_of_memory.h"
#include "host/posix/process_limit.h"

namespace outro {

namespace {

// The threads ffmpeg may start for a video (its encoder's 8 and look-ahead, its decoder's and
// filters', which grow with the cores): where the limit on processes leaves fewer, a failure of
// ffmpeg is put down to it.
constexpr long kFfmpegTasks = 64;

}  // namespace

const char* ffmpeg_install_hint() { return "install it: apt-get install ffmpeg"; }

std::optional<std::filesystem::path> find_ffmpeg() {
  const char* path = std::getenv("PATH");
  std::string_view dirs = path ? path : "/usr/local/bin:/usr/bin:/bin";
  while (true) {
    const std::size_t colon = dirs.find(':');
    const std::string_view dir = dirs.substr(0, colon);
    const std::filesystem::path candidate = std::filesystem::path(dir.empty() ? "." : std::string(dir)) / "ffmpeg";
    std::error_code error;
    if (std::filesystem::is_regular_file(candidate, error) && ::access(candidate.c_str(), X_OK) == 0) return candidate;
    if (colon == std::string_view::npos) return std::nullopt;
    dirs.remove_prefix(colon + 1);
  }
}

VideoEncoder::~VideoEncoder() {
  stream_.reset();
  if (child_ >= 0) {
    ::kill(static_cast<pid_t>(child_), SIGKILL);
    int status = 0;
    while (::waitpid(static_cast<pid_t>(child_), &status, 0) < 0 && errno == EINTR) {
    }
  }
  if (messages_) std::fclose(messages_);
}

HostStatus VideoEncoder::start(const std::filesystem::path& ffmpeg, int output_fd, const std::filesystem::path& shown,
                               VideoFormat format, int width, int height, FrameRate rate, const LookChoice& look) {
  shown_ = shown;
  output_fd_ = output_fd;
  format_ = format;
  int fds[2];
  if (::pipe2(fds, O_CLOEXEC) != 0) return failure(std::strerror(errno));
  messages_ = std::tmpfile();
  if (messages_ == nullptr) {
    const int error = errno;
    ::close(fds[0]);
    ::close(fds[1]);
    return failure(std::string("no temporary file for ffmpeg's messages: ") + std::strerror(error));
  }
  ::fcntl(fileno(messages_), F_SETFD, FD_CLOEXEC);

  // ffmpeg writes through descriptor 3, the file created here, and reopens it by that name to
  // move the index to the front: no name in a folder is ever opened by ffmpeg.
  constexpr int kOutputFd = 3;
  std::vector<std::string> args = ffmpeg_arguments("file:/proc/self/fd/" + std::to_string(kOutputFd), format,
                                                   stream_pixels(format, look), width, height, rate);
  args.insert(args.begin(), ffmpeg.string());
  std::vector<char*> argv;
  for (std::string& arg : args) argv.push_back(arg.data());
  argv.push_back(nullptr);

  UniqueFd null_output(::open("/dev/null", O_WRONLY | O_CLOEXEC));
  const ChildDescriptor descriptors[] = {{fds[0], STDIN_FILENO},
                                         {null_output.get(), STDOUT_FILENO},
                                         {fileno(messages_), STDERR_FILENO},
                                         {output_fd, kOutputFd}};
  const SpawnedChild spawned = spawn_tied_child(ffmpeg.c_str(), argv.data(), descriptors);
  ::close(fds[0]);
  if (spawned.pid < 0) {
    ::close(fds[1]);
    const std::string why = "cannot start " + ffmpeg.string() + ": " + std::strerror(spawned.error);
    // A fork refused by the limit on processes ends the program as a refused thread does.
    if (spawned.error == EAGAIN) throw ThreadRefused(failure(why + process_limit_cause()).message);
    return failure(why);
  }
  child_ = spawned.pid;
  stream_ =
      std::make_unique<VideoStream>(UniqueFd(fds[1]), width, height, interrupt_, look, stream_pixels(format, look));
  return {};
}

int VideoEncoder::wait_for_child() {
  int status = 0;
  while (::waitpid(static_cast<pid_t>(child_), &status, 0) < 0) {
    if (errno != EINTR) {
      child_ = -1;
      return -1;
    }
    interrupt_.check();
  }
  child_ = -1;
  return status;
}

HostStatus VideoEncoder::finish() {
  if (child_ < 0) return failure("ffmpeg is not running");
  const bool sent = stream_->close();
  stream_.reset();
  const int status = wait_for_child();
  if (status < 0) return failure(std::string("cannot wait for ffmpeg: ") + std::strerror(errno));
  const std::string message = last_line(messages_);
  // At -loglevel error ffmpeg says nothing unless something failed; ffmpeg 5 exits with status 0
  // even when its last writes failed (a full disk), having said so.
  if (WIFEXITED(status) && WEXITSTATUS(status) == 0) {
    if (!message.empty()) return failure("ffmpeg reported: " + message);
    if (!sent) return failure("ffmpeg ended before it had read every frame");
    if (HostStatus contained = check_container(output_fd_, format_); !contained) {
      return failure(contained.error().message);
    }
    return {};
  }
  const std::string how = WIFEXITED(status) ? "ffmpeg failed with exit status " + std::to_string(WEXITSTATUS(status))
                                            : "ffmpeg was ended by signal " + std::to_string(WTERMSIG(status));
  const std::string why = message.empty() ? how : how + ": " + message;
  // ffmpeg says nothing of the threads it could not start, only that its encoder failed.
  if (const std::optional<long> left = tasks_left_under_process_limit(); left && *left < kFfmpegTasks) {
    throw ThreadRefused(failure(why + "; too few threads were left for it" + process_limit_cause()).message);
  }
  return failure(why);
}

}  // namespace outro
