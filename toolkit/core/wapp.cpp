// The application record and the pointer to the running one.
#include "toolkit/core/wapp.h"

TWApp* WAppCurrent = nullptr;

void InitWApp(TWApp& app) {
  app = TWApp{};
  app.FreeOnInput = true;
}
