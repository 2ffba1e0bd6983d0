// The show's entry: picks a front end, runs the show on it, exits with the show's status.
#include <cstdio>
#include <exception>

#include "frontends/launcher.h"

int main() {
  try {
    return outro::run_program();
  } catch (const std::exception& fault) {
    // Unwinding has given the terminal or the window back; say why the program stopped.
    std::fprintf(stderr, "outro: internal error: %s\n", fault.what());
    return 70;
  } catch (...) {
    std::fprintf(stderr, "outro: internal error\n");
    return 70;
  }
}
