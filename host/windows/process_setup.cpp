// The Windows process: no error dialogs of the system, and a 1 ms timer.
#include "host/process_setup.h"

#include <windows.h>
// After windows.h, whose types it uses.
#include <timeapi.h>

namespace outro {

void set_up_process() {
  // A fault ends the program with its status instead of waiting on a dialog nobody may see.
  SetErrorMode(SEM_FAILCRITICALERRORS | SEM_NOGPFAULTERRORBOX | SEM_NOOPENFILEERRORBOX);
  // Sleeps end within a millisecond of their time, as the show's pacing needs (else 15.6 ms).
  timeBeginPeriod(1);
}

}  // namespace outro
