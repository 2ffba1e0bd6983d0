// outro.scr's entry: the show for ever as a Windows screensaver, from the credits beside it; its
// one setting, the monitor look, kept per user in the registry.
#include <windows.h>

#include <cstdio>
#include <span>

#include "frontends/window/windows/saver_window.h"
#include "host/exit_status.h"
#include "host/program_entry.h"
#include "host/show_settings.h"
#include "host/windows_saver_arguments.h"
#include "programs/windows/windows_entry.h"
#include "session/show_session.h"

namespace {

constexpr const wchar_t* kSettingsKey = L"Software\\outro\\Screensaver";
constexpr const wchar_t* kMonitorLookValue = L"MonitorLook";

bool monitor_look_on() {
  DWORD on = 0;
  DWORD size = sizeof on;
  return RegGetValueW(HKEY_CURRENT_USER, kSettingsKey, kMonitorLookValue, RRF_RT_REG_DWORD, nullptr, &on, &size) ==
             ERROR_SUCCESS &&
         on != 0;
}

bool keep_monitor_look(bool on) {
  HKEY key = nullptr;
  if (RegCreateKeyExW(HKEY_CURRENT_USER, kSettingsKey, 0, nullptr, 0, KEY_SET_VALUE, nullptr, &key, nullptr) !=
      ERROR_SUCCESS) {
    return false;
  }
  const DWORD value = on ? 1 : 0;
  const bool kept = RegSetValueExW(key, kMonitorLookValue, 0, REG_DWORD, reinterpret_cast<const BYTE*>(&value),
                                   sizeof value) == ERROR_SUCCESS;
  RegCloseKey(key);
  return kept;
}

// The settings: one question, the monitor look on or off.
int ask_settings(std::uintptr_t parent) {
  const bool on = monitor_look_on();
  const std::wstring question = std::wstring(
                                    L"Show the VGA monitor's look: its scanlines, a beam that widens with "
                                    L"brightness and the phosphors' afterglow?\n\nIt is ") +
                                (on ? L"on" : L"off") + L" now.";
  // The settings dialog's window owns the question; a number that names no window (the user's own
  // command line) leaves it without an owner rather than unasked.
  const HWND owner = IsWindow(reinterpret_cast<HWND>(parent)) ? reinterpret_cast<HWND>(parent) : nullptr;
  const int answer = MessageBoxW(owner, question.c_str(), L"outro screensaver", MB_YESNOCANCEL | MB_ICONQUESTION);
  if (answer == 0) {
    std::fprintf(stderr, "outro.scr: the settings cannot be shown (%lu)\n", GetLastError());
    return outro::kUsageStatus;
  }
  if (answer == IDCANCEL) return 0;
  if (!keep_monitor_look(answer == IDYES)) {
    std::fprintf(stderr, "outro.scr: the setting could not be kept in the registry\n");
    return outro::kUsageStatus;
  }
  return 0;
}

// The show for ever, as `outro --root` plays it; the user's return ends it with status 0.
int play(const outro::WindowsSaverCommand& command) {
  // One full-screen copy at a time: Windows may start another while the first still runs.
  HANDLE single = nullptr;
  if (command.action == outro::WindowsSaverCommand::Action::full_screen) {
    single = CreateMutexW(nullptr, TRUE, L"Local\\outro-screensaver");
    if (single != nullptr && GetLastError() == ERROR_ALREADY_EXISTS) {
      CloseHandle(single);
      return 0;
    }
  }
  outro::SaverWindowOptions options;
  options.look = monitor_look_on() ? outro::Look::crt : outro::Look::sharp;
  if (command.action == outro::WindowsSaverCommand::Action::preview) options.preview_parent = command.window;
  int status = 0;
  auto front_end = outro::open_saver_window_front_end(options);
  if (!front_end) {
    std::fprintf(stderr, "outro.scr: %s\n", front_end.error().message.c_str());
    status = outro::kUsageStatus;
  } else {
    outro::SessionPlan plan;
    plan.first.clock = outro::start_clock(std::nullopt);
    plan.first.credits_directory = outro::program_folder();
    plan.after = outro::AfterShow::loop;
    const outro::SessionEnd end = outro::ShowSession(**front_end, std::move(plan)).run();
    status = end.host_quit ? 0 : end.outcome.exit_status;
  }
  if (single != nullptr) CloseHandle(single);
  return status;
}

int run(std::span<const char* const> arguments) {
  const outro::HostResult<outro::WindowsSaverCommand> command = outro::read_windows_saver_arguments(arguments);
  if (!command) {
    std::fprintf(stderr, "outro.scr: %s\n", command.error().message.c_str());
    return outro::kUsageStatus;
  }
  if (command->action == outro::WindowsSaverCommand::Action::settings) return ask_settings(command->window);
  return play(*command);
}

}  // namespace

int main(int argc, char** argv) {
  const std::span<const char* const> arguments(argv + (argc > 0 ? 1 : 0), argc > 0 ? argc - 1 : 0);
  return outro::run_windows_program(
      L"outro screensaver", [&] { return outro::run_program_entry("outro.scr", [&] { return run(arguments); }); });
}
