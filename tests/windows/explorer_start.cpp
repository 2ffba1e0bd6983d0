// Test program: starts a program as Explorer's double-click does, with no console and no standard
// handles, waits for it and ends with its exit status (1 and a line when it cannot be started).
// Usage: explorer_start PROGRAM.exe
#include <windows.h>

#include <cstdio>
#include <string>

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: explorer_start PROGRAM.exe\n");
    return 1;
  }
  std::string command = "\"" + std::string(argv[1]) + "\"";
  STARTUPINFOA startup{};
  startup.cb = sizeof startup;
  startup.dwFlags = STARTF_USESTDHANDLES;  // and every one of them none
  PROCESS_INFORMATION program{};
  if (!CreateProcessA(nullptr, command.data(), nullptr, nullptr, FALSE, DETACHED_PROCESS, nullptr, nullptr, &startup,
                      &program)) {
    std::fprintf(stderr, "explorer_start: cannot start %s (%lu)\n", argv[1], GetLastError());
    return 1;
  }
  CloseHandle(program.hThread);
  WaitForSingleObject(program.hProcess, INFINITE);
  DWORD status = 1;
  GetExitCodeProcess(program.hProcess, &status);
  return static_cast<int>(status);
}
