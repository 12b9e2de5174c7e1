// The selection tool window: a table of command buttons on a tool window.
#include "platform/vcl/seltools.h"

#include <algorithm>
#include <charconv>
#include <cstdint>

#include "foundation/cp1251.h"

namespace {

// How a button's wParam is made from the step.
enum class Param : std::uint8_t { None, Step, MinusStep };

// One button of the selection tools: its message, caption, hint and step.
struct Tool {
  std::uint32_t msg;
  std::string caption, hint;
  Param param;
  bool group;  // needs two selected controls or more
};

// The editor's command messages: 1039-1046 align and size, 1047/1048 shift,
// 1049 vertical spacing, 1050/1051 fonts, 1052/1053 caption labels.
const std::vector<Tool>& Tools() {
  // Built once, at the first call. A row's index is also its button's index in buttons_ and the
  // argument of Send, and it sets the button's place on the form. The two 1047 rows share a
  // message and differ in the sign of the step, as do the two 1048 rows.
  static const std::vector<Tool> tools = {
      {1039, "Влево"_w, "Выровнять по левому краю"_w, Param::None, true},
      {1040, "Вправо"_w, "Выровнять по правому краю"_w, Param::None, true},
      {1041, "Вверх"_w, "Выровнять по верхнему краю"_w, Param::None, true},
      {1042, "Вниз"_w, "Выровнять по нижнему краю"_w, Param::None, true},
      {1043, "Ширина+"_w, "Ширина самого широкого"_w, Param::None, true},
      {1044, "Ширина-"_w, "Ширина самого узкого"_w, Param::None, true},
      {1045, "Высота+"_w, "Высота самого высокого"_w, Param::None, true},
      {1046, "Высота-"_w, "Высота самого низкого"_w, Param::None, true},
      {1049, "Интервал"_w, "Расставить сверху вниз через шаг"_w, Param::Step, true},
      {1047, "<"_w, "Сдвинуть влево на шаг"_w, Param::MinusStep, false},
      {1047, ">"_w, "Сдвинуть вправо на шаг"_w, Param::Step, false},
      {1048, "^"_w, "Сдвинуть вверх на шаг"_w, Param::MinusStep, false},
      {1048, "v"_w, "Сдвинуть вниз на шаг"_w, Param::Step, false},
      {1050, "Шрифт"_w, "Шрифт элементов"_w, Param::None, false},
      {1051, "Шрифт подп."_w, "Шрифт подписей"_w, Param::None, false},
      {1052, "Подписи"_w, "Подписи слева от элементов"_w, Param::None, false},
      {1053, "Отступ"_w, "Подписи слева через шаг"_w, Param::Step, false},
  };
  return tools;
}

constexpr int kColumns = 3, kButtonW = 84, kButtonH = 24, kGap = 4, kTop = 32;
constexpr int kMaxStep = 500;

}  // namespace

// The label, edit and buttons are made with form_ as owner and parent; the destructor deletes
// form_ alone.
TSelTools::TSelTools() : form_(new TForm(nullptr)) {
  form_->SetCaption("Выделение"_w);
  form_->SetBorderStyle(bsToolWindow);
  form_->SetFormStyle(fsStayOnTop);
  auto* label = new TLabel(form_);
  label->SetParent(form_);
  label->SetCaption("Шаг:"_w);
  label->SetBounds(kGap, kGap + 4, 40, 16);
  step_ = new TEdit(form_);
  step_->SetParent(form_);
  step_->SetBounds(kGap + 44, kGap, 60, 22);
  step_->SetText("1");
  const std::vector<Tool>& tools = Tools();
  for (std::size_t i = 0; i < tools.size(); ++i) {
    auto* b = new TButton(form_);
    b->SetParent(form_);
    // Filled row by row: index 8 falls in column 2, row 2, at x = 4 + 2 * 88 = 180 and y = 32 + 2
    // * 28 = 88.
    const int col = static_cast<int>(i) % kColumns, row = static_cast<int>(i) / kColumns;
    b->SetBounds(kGap + col * (kButtonW + kGap), kTop + row * (kButtonH + kGap), kButtonW, kButtonH);
    b->SetCaption(tools[i].caption);
    b->SetHint(tools[i].hint);
    b->SetShowHint(true);
    // The handler keeps this and the index, so the object must stay where it was made.
    b->OnClick = [this, i](TControl*) { Send(i); };
    buttons_.push_back(b);
  }
  // Rounded up so that a part-filled last row counts: 17 tools give 19 / 3 = 6 rows, and a client
  // height of 32 + 6 * 28 = 200.
  const int rows = (static_cast<int>(tools.size()) + kColumns - 1) / kColumns;
  form_->SetClientWidth(kGap + kColumns * (kButtonW + kGap));
  form_->SetClientHeight(kTop + rows * (kButtonH + kGap));
}

TSelTools::~TSelTools() { delete form_; }

// The caller's enabled decides for the group buttons; count is only stored. The other buttons are
// left as they are.
void TSelTools::Setup(HWND target, std::int32_t count, bool enabled) {
  target_ = target;
  count_ = count;
  const std::vector<Tool>& tools = Tools();
  for (std::size_t i = 0; i < tools.size(); ++i)
    if (tools[i].group) buttons_[i]->SetEnabled(enabled);
}

void TSelTools::Show() { form_->Show(); }

void TSelTools::Hide() { form_->Hide(); }

int TSelTools::Step() const {
  const std::string& text = step_->Text();
  int v = 1;
  const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), v);
  // The whole text must be a number: "4x" stops short of the end, an empty text or an overflow
  // sets ec, and a negative value is refused, all giving 1. A plain 0 passes.
  if (ec != std::errc() || end != text.data() + text.size() || v < 0) return 1;
  return std::min(v, kMaxStep);
}

void TSelTools::Send(std::size_t tool) {
  const Tool& t = Tools()[tool];
  if (!target_) return;
  // The step is read at the click, not at Setup. With 7 typed, "<" sends -7 and ">" sends 7.
  const std::intptr_t w = t.param == Param::Step ? Step() : t.param == Param::MinusStep ? -Step() : 0;
  Application->PostMessage(target_, t.msg, static_cast<WPARAM>(w), 0);
}
