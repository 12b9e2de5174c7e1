// Message boxes: the six boxes the system shows, and the provider that shows them.
//
//   MessageError("Файл не найден"_w, "Открытие"_w);        // message first, caption second
//   if (MessageOK("Удалить?"_w, "Список"_w)) ...            // true for Yes
//
// The owner of a box is the newest window the calling thread registered
// (AddOwnerWnd), else the application's main window. What a box looks like is
// the provider's business: the class library installs the Qt box (shown on the
// GUI thread); tests install a RecordingBoxes with scripted answers; without a
// display the LogBoxes provider writes each box as a line of the error log.
#pragma once

#include <cstdint>
#include <deque>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

// Style bits and answers, with their Windows values.
inline constexpr std::uint32_t MB_OK = 0x00, MB_YESNOCANCEL = 0x03, MB_YESNO = 0x04;
inline constexpr std::uint32_t MB_ICONERROR = 0x10, MB_ICONQUESTION = 0x20, MB_ICONWARNING = 0x30,
                               MB_ICONINFORMATION = 0x40;
inline constexpr std::uint32_t MB_BUTTONMASK = 0x0F, MB_ICONMASK = 0xF0;
inline constexpr int IDOK = 1, IDCANCEL = 2, IDYES = 6, IDNO = 7;

// Shows one box and returns the answer (IDOK, IDYES, IDNO or IDCANCEL). Called on the
// thread that asks for the box; a provider that needs another thread hands it over.
class MesBoxProvider {
 public:
  virtual ~MesBoxProvider() = default;
  virtual int Show(std::uint32_t owner, const std::string& text, const std::string& caption,
                   std::uint32_t style) = 0;
};

// Writes "Error * caption: text" (Warning, Info, Question by icon) to the error
// log, line breaks turned into blanks; answers OK, No to a Yes/No question and
// Cancel to a Yes/No/Cancel one.
class LogBoxes : public MesBoxProvider {
 public:
  int Show(std::uint32_t owner, const std::string& text, const std::string& caption, std::uint32_t style) override;
};

// Records every box and answers from a script; with the script used up, it
// answers as LogBoxes does. Safe to use from several threads.
class RecordingBoxes : public MesBoxProvider {
 public:
  // A message box as it was asked for.
  struct Box {
    std::uint32_t owner;
    std::string text, caption;
    std::uint32_t style;
    int answer;
  };
  void Script(std::initializer_list<int> answers);
  std::vector<Box> Boxes() const;
  int Show(std::uint32_t owner, const std::string& text, const std::string& caption, std::uint32_t style) override;

 private:
  mutable std::mutex mu_;
  std::deque<int> answers_;
  std::vector<Box> boxes_;
};

// Installs the provider; null restores the log-line provider.
void SetMesBoxProvider(std::shared_ptr<MesBoxProvider> provider);

// Runs before every box when installed (the toolkit restores a minimised application).
using BeforeMesBoxProc = void (*)();
void SetBeforeMesBox(BeforeMesBoxProc proc);

// Owner registry of the calling thread's windows.
void AddOwnerWnd(std::uint32_t wnd, const void* form);
void DelOwnerWnd(const void* form);
void SetOwnerWnd(std::uint32_t oldWnd, std::uint32_t newWnd);
std::uint32_t GetOwnerWnd();

int MesBox(std::uint32_t owner, const std::string& text, const std::string& caption, std::uint32_t style);
void MessageError(const std::string& message, const std::string& caption);
void MessageInform(const std::string& message, const std::string& caption);
void MessageWarning(const std::string& message, const std::string& caption);
bool MessageOK(const std::string& message, const std::string& caption);
bool MessageErrorOK(const std::string& message, const std::string& caption);
bool MessageWarningOK(const std::string& message, const std::string& caption);
