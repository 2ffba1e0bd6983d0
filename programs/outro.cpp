// The show's entry: picks a front end, runs the show on it, exits with the show's status.
#include "host/program_entry.h"
#include "programs/launcher.h"

int main() { return outro::run_program_entry("outro", outro::run_program); }
