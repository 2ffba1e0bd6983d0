// The first interrupting signal, taken from the host's signal flags.
#include "frontends/run_interrupt.h"

#include <csignal>
#include <initializer_list>

namespace outro {

int RunInterrupt::signal() {
  for (const int candidate : {SIGINT, SIGTERM, SIGHUP}) {
    if (signal_ == 0 && signals_.take(candidate)) signal_ = candidate;
  }
  return signal_;
}

}  // namespace outro
