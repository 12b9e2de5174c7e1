// Compares a window's outer rectangle with where it can be seen.
#include "toolkit/core/winfit.h"

#include <typeinfo>

// Takes how far each outer edge lies beyond Room() and reports positive distances only. With Left
// 1000, Width 300 and room.Right 1280 the line says 20 past the right; an edge exactly on the
// boundary gives 0 and no line.
std::vector<std::string> PlaceFaults(const TForm& w) {
  const std::string name = w.Name().empty() ? typeid(w).name() : w.Name();
  // Chooses the wording only; the rectangle comes from Room().
  const bool child = w.FormStyle() == fsMDIChild && Application->MainForm();
  const TRect room = w.Room();
  const std::string where = child ? " the frame's area" : " the screen";
  std::vector<std::string> faults;
  auto pass = [&](int by, const char* side) {
    if (by > 0) faults.push_back(name + ": " + std::to_string(by) + " past the " + side + " of" + where);
  };
  pass(room.Left - w.Left(), "left");
  pass(room.Top - w.Top(), "top");
  pass(w.Left() + w.Width() - room.Right, "right");
  pass(w.Top() + w.Height() - room.Bottom, "bottom");
  return faults;
}
