// The supplier workstation (see workstation/program.h).
#include <cstdio>
#include <cstdlib>

#include "workstation/program.h"

namespace {

bool Set(const char* name) {
  const char* v = std::getenv(name);
  return v && *v;
}

}  // namespace

int main(int argc, char** argv) {
  // Without a display Qt would end the process with a message of its own.
  if (!HasSetArgument(argc, argv) && !Set("DISPLAY") && !Set("WAYLAND_DISPLAY") && !Set("QT_QPA_PLATFORM")) {
    std::fputs("Brenmoor: no display (DISPLAY or WAYLAND_DISPLAY is not set); start it in a desktop session, "
               "or with QT_QPA_PLATFORM=offscreen to run it without one\n",
               stderr);
    return 1;
  }
  return WorkstationEntry(argc, argv);
}
