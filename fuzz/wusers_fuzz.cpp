// A window's settings text is a user file: any bytes go through the whole
// load (scan, parse, compile, apply to a window with a status bar, controls
// the window lacks) without a crash, a leak or a box that waits.
// fuzz-deps: toolkit_core
// fuzz-runs: 3000
// fuzz-seconds: 106
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "foundation/msgbox.h"
#include "platform/vcl/forms.h"
#include "toolkit/core/wstatusbar.h"
#include "toolkit/core/wusers.h"

namespace {

struct Text : TCUserForms {
  bool GetSettingsForm(const std::string&, std::string& out, std::uint32_t& err) override {
    out = text;
    err = 0;
    return true;
  }
  std::string text;
};

struct Quiet : MesBoxProvider {
  int Show(std::uint32_t, const std::string&, const std::string&, std::uint32_t) override { return IDOK; }
};

Text& Store() {
  static Text* store = [] {
    setenv("QT_QPA_PLATFORM", "offscreen", 1);
    new TApplication();
    SetMesBoxProvider(std::make_shared<Quiet>());
    auto* s = new Text;
    UserSettingsStore = s;
    return s;
  }();
  return *store;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size > 1 << 16) return 0;
  Text& store = Store();
  store.text.assign(reinterpret_cast<const char*>(data), size);
  auto* f = new TWForm(nullptr);
  f->FSettsName = "MAIN";
  auto* bar = TWStatusBar::CreateX("STATUSBAR", f, f);
  bar->PanelByName("TEXT");
  f->Show();
  delete f;
  Application->ProcessMessages();
  return 0;
}
