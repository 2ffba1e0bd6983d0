// The ffmpeg child on Windows: ffmpeg.exe found on PATH, started without a shell in a job that ends
// it with this process, fed through an anonymous pipe, its exit code checked.
#include <fcntl.h>
#include <io.h>
#include <windows.h>

#include <cstdlib>
#include <string_view>

#include "files/windows/windows_files.h"
#include "frontends/render_tool/video_container.h"
#include "frontends/render_tool/video_encoder.h"
#include "host/windows/interrupt_event.h"

namespace outro {

namespace {

// One argument as the C runtime's command-line parser reads it back.
std::wstring quoted(const std::wstring& argument) {
  if (!argument.empty() && argument.find_first_of(L" \t\"") == std::wstring::npos) return argument;
  std::wstring out = L"\"";
  std::size_t backslashes = 0;
  for (const wchar_t c : argument) {
    if (c == L'\\') {
      ++backslashes;
      continue;
    }
    out.append(c == L'"' ? backslashes * 2 + 1 : backslashes, L'\\');
    backslashes = 0;
    out.push_back(c);
  }
  out.append(backslashes * 2, L'\\');
  return out + L"\"";
}

std::wstring wide(const std::string& utf8) {
  const int length = MultiByteToWideChar(CP_UTF8, 0, utf8.data(), static_cast<int>(utf8.size()), nullptr, 0);
  std::wstring text(static_cast<std::size_t>(length), L'\0');
  MultiByteToWideChar(CP_UTF8, 0, utf8.data(), static_cast<int>(utf8.size()), text.data(), length);
  return text;
}

std::string utf8(const std::wstring& text) {
  const int length =
      WideCharToMultiByte(CP_UTF8, 0, text.data(), static_cast<int>(text.size()), nullptr, 0, nullptr, nullptr);
  std::string bytes(static_cast<std::size_t>(length), '\0');
  WideCharToMultiByte(CP_UTF8, 0, text.data(), static_cast<int>(text.size()), bytes.data(), length, nullptr, nullptr);
  return bytes;
}

HANDLE inheritable(HANDLE handle) {
  if (handle != INVALID_HANDLE_VALUE) SetHandleInformation(handle, HANDLE_FLAG_INHERIT, HANDLE_FLAG_INHERIT);
  return handle;
}

// A job that ends its processes when its last handle closes: it is left open on purpose, so that it
// closes when this process ends, whichever way, and takes ffmpeg with it.
HANDLE job_ending_with_this_process() {
  const HANDLE job = CreateJobObjectW(nullptr, nullptr);
  if (job == nullptr) return nullptr;
  JOBOBJECT_EXTENDED_LIMIT_INFORMATION limits{};
  limits.BasicLimitInformation.LimitFlags = JOB_OBJECT_LIMIT_KILL_ON_JOB_CLOSE;
  SetInformationJobObject(job, JobObjectExtendedLimitInformation, &limits, sizeof limits);
  return job;
}

}  // namespace

const char* ffmpeg_install_hint() {
  return "put ffmpeg.exe (from a Windows build of FFmpeg) into a folder on PATH, or add its folder to PATH";
}

std::optional<std::filesystem::path> find_ffmpeg() {
  const wchar_t* path = _wgetenv(L"PATH");
  std::wstring_view dirs = path ? path : L"";
  while (!dirs.empty()) {
    const std::size_t semicolon = dirs.find(L';');
    std::wstring dir(dirs.substr(0, semicolon));
    if (dir.size() >= 2 && dir.front() == L'"' && dir.back() == L'"') dir = dir.substr(1, dir.size() - 2);
    if (!dir.empty()) {
      const std::filesystem::path candidate = std::filesystem::path(dir) / L"ffmpeg.exe";
      std::error_code error;
      if (std::filesystem::is_regular_file(candidate, error)) return candidate;
    }
    if (semicolon == std::wstring_view::npos) break;
    dirs.remove_prefix(semicolon + 1);
  }
  return std::nullopt;
}

VideoEncoder::~VideoEncoder() {
  // ffmpeg goes first: a write blocked on its pipe then fails, and the stream's thread returns.
  if (child_ >= 0) {
    const HANDLE process = reinterpret_cast<HANDLE>(child_);
    TerminateProcess(process, 1);
    WaitForSingleObject(process, INFINITE);
    CloseHandle(process);
  }
  stream_.reset();
  if (messages_) std::fclose(messages_);
}

HostStatus VideoEncoder::start(const std::filesystem::path& ffmpeg, int output_fd, const std::filesystem::path& shown,
                               VideoFormat format, int width, int height, FrameRate rate, const LookChoice& look) {
  shown_ = shown;
  output_fd_ = output_fd;
  format_ = format;
  // ffmpeg writes the staging file by its name, which no other program can take while this one
  // holds the file (staged_output.cpp shares no deletion), and reopens it to move the index.
  const std::wstring output = path_of(output_fd).wstring();
  if (output.empty()) return failure(windows_reason(GetLastError()));

  wchar_t temp_folder[MAX_PATH + 1];
  const DWORD temp_length = GetTempPathW(MAX_PATH + 1, temp_folder);
  wchar_t temp_name[MAX_PATH + 1];
  if (temp_length == 0 || GetTempFileNameW(temp_folder, L"out", 0, temp_name) == 0) {
    return failure("no temporary file for ffmpeg's messages: " + windows_reason(GetLastError()));
  }
  const HANDLE errors =
      inheritable(CreateFileW(temp_name, GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                              CREATE_ALWAYS, FILE_FLAG_DELETE_ON_CLOSE, nullptr));
  if (errors == INVALID_HANDLE_VALUE) {
    return failure("no temporary file for ffmpeg's messages: " + windows_reason(GetLastError()));
  }
  const int errors_fd = _open_osfhandle(reinterpret_cast<intptr_t>(errors), _O_RDONLY | _O_BINARY);
  messages_ = errors_fd >= 0 ? _fdopen(errors_fd, "rb") : nullptr;
  if (messages_ == nullptr) {
    if (errors_fd >= 0)
      _close(errors_fd);
    else
      CloseHandle(errors);
    return failure("no temporary file for ffmpeg's messages");
  }

  SECURITY_ATTRIBUTES inherited{sizeof(SECURITY_ATTRIBUTES), nullptr, TRUE};
  HANDLE pipe_read = nullptr, pipe_write = nullptr;
  if (!CreatePipe(&pipe_read, &pipe_write, &inherited, VideoStream::kPipeBytes)) {
    return failure(windows_reason(GetLastError()));
  }
  SetHandleInformation(pipe_write, HANDLE_FLAG_INHERIT, 0);
  const HANDLE null_output =
      CreateFileW(L"NUL", GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE, &inherited, OPEN_EXISTING, 0, nullptr);

  std::wstring command = quoted(ffmpeg.wstring());
  for (const std::string& arg :
       ffmpeg_arguments("file:" + utf8(output), format, stream_pixels(format, look), width, height, rate)) {
    command += L" " + quoted(wide(arg));
  }
  STARTUPINFOW startup{};
  startup.cb = sizeof startup;
  startup.dwFlags = STARTF_USESTDHANDLES;
  startup.hStdInput = pipe_read;
  startup.hStdOutput = null_output;
  startup.hStdError = errors;
  PROCESS_INFORMATION process{};
  // A process group of its own: the console's Ctrl+C reaches this program alone, which ends ffmpeg.
  const BOOL started = CreateProcessW(ffmpeg.c_str(), command.data(), nullptr, nullptr, TRUE,
                                      CREATE_SUSPENDED | CREATE_NEW_PROCESS_GROUP | CREATE_NO_WINDOW, nullptr, nullptr,
                                      &startup, &process);
  const DWORD start_error = GetLastError();
  CloseHandle(pipe_read);
  if (null_output != INVALID_HANDLE_VALUE) CloseHandle(null_output);
  SetHandleInformation(errors, HANDLE_FLAG_INHERIT, 0);
  if (!started) {
    CloseHandle(pipe_write);
    return failure("cannot start " + ffmpeg.string() + ": " + windows_reason(start_error));
  }
  if (const HANDLE job = job_ending_with_this_process()) AssignProcessToJobObject(job, process.hProcess);
  ResumeThread(process.hThread);
  CloseHandle(process.hThread);
  child_ = reinterpret_cast<std::intptr_t>(process.hProcess);
  stream_ = std::make_unique<VideoStream>(descriptor_of(pipe_write), width, height, interrupt_, look,
                                          stream_pixels(format, look));
  return {};
}

int VideoEncoder::wait_for_child() {
  const HANDLE process = reinterpret_cast<HANDLE>(child_);
  const HANDLE waits[2] = {process, static_cast<HANDLE>(interrupt_event(interrupt_))};
  while (WaitForMultipleObjects(waits[1] ? 2 : 1, waits, FALSE, INFINITE) != WAIT_OBJECT_0) interrupt_.check();
  DWORD code = 0;
  GetExitCodeProcess(process, &code);
  CloseHandle(process);
  child_ = -1;
  return static_cast<int>(code);
}

HostStatus VideoEncoder::finish() {
  if (child_ < 0) return failure("ffmpeg is not running");
  const bool sent = stream_->close();
  stream_.reset();
  const int status = wait_for_child();
  const std::string message = last_line(messages_);
  // At -loglevel error ffmpeg says nothing unless something failed.
  if (status == 0) {
    if (!message.empty()) return failure("ffmpeg reported: " + message);
    if (!sent) return failure("ffmpeg ended before it had read every frame");
    if (HostStatus contained = check_container(output_fd_, format_); !contained) {
      return failure(contained.error().message);
    }
    return {};
  }
  const std::string how = "ffmpeg failed with exit status " + std::to_string(status);
  return failure(message.empty() ? how : how + ": " + message);
}

}  // namespace outro
