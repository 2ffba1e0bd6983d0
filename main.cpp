// The show's entry: picks a front end, runs the show on it, exits with the show's status.
#include "frontends/launcher.h"
#include "frontends/program_entry.h"

int main() { return outro::run_program_entry("outro", outro::run_program); }
