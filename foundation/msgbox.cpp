// Message boxes and their providers; see msgbox.h.
#include "foundation/msgbox.h"

#include <atomic>

#include "foundation/howt.h"
#include "foundation/logfile.h"
#include "foundation/threads.h"

namespace {

// Guards gProvider, which is read and replaced from different threads.
std::mutex gProviderMu;
// Allocated and never freed, so that a box shown during process exit does not meet a destroyed
// pointer.
std::shared_ptr<MesBoxProvider>& gProvider = *new std::shared_ptr<MesBoxProvider>;
std::atomic<BeforeMesBoxProc> gBefore{nullptr};

TLHowt& Owners() {
  static TLHowt* reg = new TLHowt;  // boxes may still be shown while the process ends
  return *reg;
}

// Returns a copy of the pointer, so Show runs without the mutex and the provider stays alive until
// it returns, even when another one is installed meanwhile.
std::shared_ptr<MesBoxProvider> Provider() {
  std::lock_guard<std::mutex> lock(gProviderMu);
  if (!gProvider) gProvider = std::make_shared<LogBoxes>();
  return gProvider;
}

// Picks the answer that agrees to nothing. Style 0x34 (warning, Yes/No) masked with 0x0F gives 4,
// so the answer is IDNO.
int DefaultAnswer(std::uint32_t style) {
  switch (style & MB_BUTTONMASK) {
    case MB_YESNO: return IDNO;
    case MB_YESNOCANCEL: return IDCANCEL;
    default: return IDOK;
  }
}

// Any answer other than IDYES counts as a refusal.
bool Ask(const std::string& message, const std::string& caption, std::uint32_t style) {
  return MesBox(GetOwnerWnd(), message, caption, style) == IDYES;
}

}  // namespace

int LogBoxes::Show(std::uint32_t, const std::string& text, const std::string& caption, std::uint32_t style) {
  const char* word = "Info";
  // Style 0x34 masked with 0xF0 gives 0x30, "Warning"; the information icon and a style without an
  // icon both stay "Info".
  switch (style & MB_ICONMASK) {
    case MB_ICONERROR: word = "Error"; break;
    case MB_ICONWARNING: word = "Warning"; break;
    case MB_ICONQUESTION: word = "Question"; break;
  }
  std::string line = std::string(word) + " * " + caption + ": " + text;
  // Keeps the box on one log line. CR and LF are replaced one by one, so a CR LF pair leaves two
  // blanks.
  for (char& c : line)
    if (c == '\r' || c == '\n') c = ' ';
  LogError(line);
  return DefaultAnswer(style);
}

// Adds to the answers still waiting; it does not replace them.
void RecordingBoxes::Script(std::initializer_list<int> answers) {
  std::lock_guard<std::mutex> lock(mu_);
  answers_.insert(answers_.end(), answers);
}

std::vector<RecordingBoxes::Box> RecordingBoxes::Boxes() const {
  std::lock_guard<std::mutex> lock(mu_);
  return boxes_;
}

int RecordingBoxes::Show(std::uint32_t owner, const std::string& text, const std::string& caption,
                         std::uint32_t style) {
  // One lock covers taking the answer and recording the box, so the recorded order matches the
  // script even with several threads.
  std::lock_guard<std::mutex> lock(mu_);
  int a = DefaultAnswer(style);
  if (!answers_.empty()) {
    a = answers_.front();
    answers_.pop_front();
  }
  boxes_.push_back({owner, text, caption, style, a});
  return a;
}

void SetMesBoxProvider(std::shared_ptr<MesBoxProvider> provider) {
  std::lock_guard<std::mutex> lock(gProviderMu);
  gProvider = std::move(provider);
}

void SetBeforeMesBox(BeforeMesBoxProc proc) { gBefore = proc; }

void AddOwnerWnd(std::uint32_t wnd, const void* form) { HowtAdd(Owners(), wnd, form, CurThreadID()); }
void DelOwnerWnd(const void* form) { HowtDel(Owners(), form); }
void SetOwnerWnd(std::uint32_t oldWnd, std::uint32_t newWnd) { HowtSetWnd(Owners(), oldWnd, newWnd); }
std::uint32_t GetOwnerWnd() { return HowtFind(Owners(), CurThreadID()); }

int MesBox(std::uint32_t owner, const std::string& text, const std::string& caption, std::uint32_t style) {
  // The pointer is loaded once, so a reset from another thread cannot make it null between the
  // test and the call. The hook runs before the provider is fetched, so a provider it installs
  // already shows this box.
  if (BeforeMesBoxProc before = gBefore) before();
  return Provider()->Show(owner, text, caption, style);
}

void MessageError(const std::string& m, const std::string& c) { MesBox(GetOwnerWnd(), m, c, MB_ICONERROR | MB_OK); }
void MessageInform(const std::string& m, const std::string& c) {
  MesBox(GetOwnerWnd(), m, c, MB_ICONINFORMATION | MB_OK);
}
void MessageWarning(const std::string& m, const std::string& c) {
  MesBox(GetOwnerWnd(), m, c, MB_ICONWARNING | MB_OK);
}
bool MessageOK(const std::string& m, const std::string& c) { return Ask(m, c, MB_ICONQUESTION | MB_YESNO); }
bool MessageErrorOK(const std::string& m, const std::string& c) { return Ask(m, c, MB_ICONERROR | MB_YESNO); }
bool MessageWarningOK(const std::string& m, const std::string& c) { return Ask(m, c, MB_ICONWARNING | MB_YESNO); }
