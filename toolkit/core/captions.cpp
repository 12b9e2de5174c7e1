// Walks the shown controls of a window and names the captions it shows badly.
#include "toolkit/core/captions.h"

#include <typeinfo>

#include "platform/vcl/extctrls.h"

namespace {

std::string NameOf(const TControl& c) { return c.Name().empty() ? typeid(c).name() : c.Name(); }

// A caption outside its parent's client area: its start (left or top) before
// the parent's, or its end past the parent's.
bool Outside(const TControl& c, const TWinControl& parent) {
  return c.Left() < 0 || c.Top() < 0 || c.Left() + c.Width() > parent.ClientWidth() ||
         c.Top() + c.Height() > parent.ClientHeight();
}

bool Cut(TLabel& l) {
  for (const std::string& line : l.ShownLines())
    if (l.Canvas().TextWidth(line) > l.Width()) return true;
  return false;
}

// A panel's caption that does not fit inside the border and bevels it draws.
bool Cut(TPanel& p) {
  const TRect area = p.CaptionArea(), box = p.CaptionBox();
  return box.Left < area.Left || box.Top < area.Top || box.Right > area.Right || box.Bottom > area.Bottom;
}

}  // namespace

void ForShownControls(TWinControl* root, const std::function<void(TControl&, TWinControl&)>& visit) {
  // Walked with a list, not by recursion: nesting never costs stack.
  std::vector<TWinControl*> todo{root};
  while (!todo.empty()) {
    TWinControl* parent = todo.back();
    todo.pop_back();
    for (int i = 0; i < parent->ControlCount(); ++i) {
      TControl* c = parent->Controls(i);
      if (!c->Visible()) continue;
      if (auto* w = dynamic_cast<TWinControl*>(c)) todo.push_back(w);
      visit(*c, *parent);
    }
  }
}

std::vector<std::string> CaptionFaults(TWinControl* root) {
  std::vector<std::string> faults;
  ForShownControls(root, [&faults](TControl& c, TWinControl& parent) {
    if (c.Caption().empty()) return;
    if (Outside(c, parent)) faults.push_back(NameOf(c) + ": starts or ends outside " + NameOf(parent));
    auto* label = dynamic_cast<TLabel*>(&c);
    auto* panel = dynamic_cast<TPanel*>(&c);
    if ((label && Cut(*label)) || (panel && Cut(*panel))) faults.push_back(NameOf(c) + ": cut");
  });
  return faults;
}
