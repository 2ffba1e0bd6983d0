// The event a RunInterrupt sets on Windows, for waits of the Windows faces beside their own.
#pragma once

#include "host/run_interrupt.h"

namespace outro {

// The HANDLE of a manual-reset event, set once a stop request has arrived while `interrupt` lives.
void* interrupt_event(const RunInterrupt& interrupt);

}  // namespace outro
