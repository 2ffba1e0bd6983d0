// Test program: the screensaver settings dialog's part, for outro.scr /p under Wine. Makes a window
// with a child of the preview's size, starts SAVER /p CHILD (or the letter as FORM writes it, the
// number after a colon or a space) and waits until the screensaver has put a window into it; then
// destroys its window and waits for the screensaver to end.
// Usage: preview_host SAVER.scr [FORM, by default /p]; exit status 0 when the screensaver drew into the preview and
// ended within 30 s of its window going with status 0, else 1 with a line saying what went wrong.
#include <windows.h>

#include <cstdio>
#include <string>

namespace {

constexpr DWORD kDeadlineMs = 60'000;

// Dispatches this thread's messages for up to `ms`, or until `done` says so.
template <typename Done>
bool pump_until(DWORD ms, Done done) {
  const DWORD start = GetTickCount();
  while (!done()) {
    if (GetTickCount() - start > ms) return false;
    MsgWaitForMultipleObjects(0, nullptr, FALSE, 50, QS_ALLINPUT);
    MSG message;
    while (PeekMessageW(&message, nullptr, 0, 0, PM_REMOVE)) DispatchMessageW(&message);
  }
  return true;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2 && argc != 3) {
    std::fprintf(stderr, "usage: preview_host SAVER.scr [FORM]\n");
    return 1;
  }
  const HINSTANCE instance = GetModuleHandleW(nullptr);
  WNDCLASSW type{};
  type.lpfnWndProc = DefWindowProcW;
  type.hInstance = instance;
  type.hbrBackground = static_cast<HBRUSH>(GetStockObject(WHITE_BRUSH));
  type.lpszClassName = L"preview-host";
  RegisterClassW(&type);
  const HWND dialog = CreateWindowExW(0, L"preview-host", L"preview host", WS_OVERLAPPEDWINDOW | WS_VISIBLE, 40, 40,
                                      400, 300, nullptr, nullptr, instance, nullptr);
  const HWND preview = CreateWindowExW(0, L"preview-host", L"preview", WS_CHILD | WS_VISIBLE, 20, 20, 152, 112, dialog,
                                       nullptr, instance, nullptr);
  if (!dialog || !preview) {
    std::fprintf(stderr, "preview_host: cannot make the windows\n");
    return 1;
  }
  const std::string form = argc == 3 ? argv[2] : "/p";
  std::string command = "\"" + std::string(argv[1]) + "\" " + form + (form.ends_with(':') ? "" : " ") +
                        std::to_string(reinterpret_cast<std::uintptr_t>(preview));
  STARTUPINFOA startup{};
  startup.cb = sizeof startup;
  PROCESS_INFORMATION saver{};
  if (!CreateProcessA(nullptr, command.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr, &startup, &saver)) {
    std::fprintf(stderr, "preview_host: cannot start %s (%lu)\n", argv[1], GetLastError());
    return 1;
  }
  CloseHandle(saver.hThread);
  // The screensaver's window inside the preview, and a picture in it that is not all black.
  const bool drew = pump_until(kDeadlineMs, [&] {
    const HWND child = GetWindow(preview, GW_CHILD);
    if (!child) return false;
    const HDC dc = GetDC(preview);
    bool lit = false;
    for (int y = 0; y < 112 && !lit; y += 3)
      for (int x = 0; x < 152 && !lit; x += 3)
        lit = (GetPixel(dc, x, y) & 0xFFFFFF) != 0 && GetPixel(dc, x, y) != CLR_INVALID;
    ReleaseDC(preview, dc);
    return lit;
  });
  if (!drew) {
    std::fprintf(stderr, "preview_host: the screensaver drew nothing into the preview\n");
    TerminateProcess(saver.hProcess, 1);
    return 1;
  }
  DestroyWindow(dialog);
  const bool ended = pump_until(30'000, [&] { return WaitForSingleObject(saver.hProcess, 0) == WAIT_OBJECT_0; });
  DWORD status = 1;
  GetExitCodeProcess(saver.hProcess, &status);
  if (!ended) {
    std::fprintf(stderr, "preview_host: the screensaver went on after its preview window was gone\n");
    TerminateProcess(saver.hProcess, 1);
    return 1;
  }
  if (status != 0) {
    std::fprintf(stderr, "preview_host: the screensaver ended with status %lu\n", status);
    return 1;
  }
  return 0;
}
