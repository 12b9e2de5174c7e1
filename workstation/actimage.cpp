// The list windows' action images; see actimage.h.
#include "workstation/actimage.h"

#include "toolkit/core/design.h"
#include "toolkit/core/wpicbtn.h"

// Both routines build a design record from their arguments and pass it to ApplyDesign at once: one
// describes a caption with its own font, the other a named bitmap, for which no width or height is
// set.
void DesignActionImage(TWImage* a, std::string_view caption, std::string_view hint, int left, int top, int width,
                       int height) {
  // Obj(24) opens a nested record, so the 4, 6 and 2 before End() are numbered apart from the
  // outer ones.
  ApplyDesign(a, TDesign()
                     .Int(4, left)
                     .Int(5, top)
                     .Int(6, width)
                     .Int(7, height)
                     .Str(9, hint)
                     .Obj(24).Str(4, "Tahoma").Int(6, 14).Int(2, 0xFF0000).End()
                     .Str(25, caption)
                     .Int(26, 0x0000FF)
                     .Int(29, 8)
                     .Int(30, 8));
}

void DesignBitmapImage(TWImage* a, std::string_view bitmap, int left, int top) {
  ApplyDesign(a, TDesign().Int(4, left).Int(5, top).Str(21, bitmap));
}
