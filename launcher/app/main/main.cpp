// The launcher: brings the workstation executable beside it up to date and
// starts it (see launcher/app/launcherform.h).
#include "launcher/app/launcherform.h"

int main(int argc, char** argv) { return RunLauncherProgram(argc, argv); }
