// The entry of a program of the Windows subsystem (outro.exe, outro.scr): where its error lines go.
#pragma once

#include <filesystem>
#include <functional>

namespace outro {

// Runs `body` and returns its status. Standard error is what the program was given (a console, a
// file, Wine's terminal), else the console of the program that started it; with neither (started
// from Explorer), the lines are gathered and shown in a message box titled `title` when the
// program ends with a status other than 0.
int run_windows_program(const wchar_t* title, const std::function<int()>& body);

// The folder the program's file is in.
std::filesystem::path program_folder();

}  // namespace outro
