// The show's entry: picks a front end, runs the show on it, exits with the show's status.
#include "frontends/launcher.h"

int main() { return outro::run_program(); }
