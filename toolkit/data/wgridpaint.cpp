// The data grid's painting: field values as cell texts, the head row with
// its multi-line captions, edges and sort arrows, and the data cells with
// their fonts, colours, gradients and markup, each painted into its column's
// own bitmap and copied to the grid (see wgrid.h).
#include <algorithm>
#include <cstring>
#include <exception>

#include "foundation/dadme.h"
#include "foundation/dates.h"
#include "foundation/fieldtext.h"
#include "foundation/fisa.h"
#include "foundation/numtext.h"
#include "foundation/strings.h"
#include "localdata/frames.h"
#include "localdata/recutil.h"
#include "localdata/ubina.h"
#include "platform/vcl/bmpdraw.h"
#include "toolkit/core/drawtext.h"
#include "toolkit/core/wapp.h"
#include "toolkit/data/wgrid.h"

namespace {

// Fields lie in the record at whatever offset the layout gives them, so the bytes are copied out
// instead of being read through a cast pointer that might be misaligned.
template <class T>
T At(const std::uint8_t* p) {
  T v{};
  std::memcpy(&v, p, sizeof v);
  return v;
}

// Upper case of a text in 866, as the cells hold it.
std::string Up866(std::string_view text) {
  // A ShortStr holds 255 characters, so the rest is cut here. MarkLikeText applies positions found
  // in this copy to the original text, which needs the conversion to keep one byte per character.
  ShortStr s(text.substr(0, 255));
  UpStrK(s);
  return s.str();
}

std::string WithoutLeadingBlanks(std::string s) {
  // With nothing but blanks the search gives npos, and the whole text is erased.
  s.erase(0, s.find_first_not_of(' ') == std::string::npos ? s.size() : s.find_first_not_of(' '));
  return s;
}

}  // namespace

// ---- value to text ----------------------------------------------------------------------

std::string TWGrid::CellText(const void* rec, TColumn& col, std::string text, const FIPRA* f) {
  if (!f) return "f=NIL ?!";
  // Field offsets count from 1: a field with ofset 3 starts at rec + 2.
  const auto* p = static_cast<const std::uint8_t*>(rec) + (f->ofset - 1);
  const int l = col.Flda, d = col.Fldc;
  bool numeric = false;
  switch (f->tfbs) {
    case fbtNone:
      // Any other field without a base type keeps the text the caller passed in; PaintData passes
      // "row:slot".
      if (f->logf != lbtBITSET) break;
      if (!col.FHEnum) {
        text = "bitset ...";
        break;
      }
      // A negative item count is raised to 0 before the cast, as it would otherwise wrap to a huge
      // size.
      text = BitsetText({reinterpret_cast<const char*>(p), f->lenf},
                        static_cast<std::size_t>(std::max(col.FHEnum->qel, 0)));
      break;
    case fbtChar: {
      const std::size_t n = std::min<std::size_t>(f->lenf, 255);
      // The field need not end in a zero byte, so the scan is bounded by its length. Bytes a, b,
      // 0, c in a field of 4 give "ab".
      text.assign(reinterpret_cast<const char*>(p), strnlen(reinterpret_cast<const char*>(p), n));
      break;
    }
    case fbtByte:
      if (f->logf == lbtCLASS) {
        // The stored byte indexes the caption array, so a value past the last item must not reach
        // it. With 3 items, 1 gives the second caption and 7 gives "class-item #7".
        if (col.FHEnum && *p < col.FHEnum->qel) {
          text = col.FHEnum->eca[*p];
          WinToDosK(text);
        } else {
          text = "class-item #" + std::to_string(*p);
        }
      } else {
        text = ByteToStrF(*p, l, d);
      }
      break;
    case fbtWord: text = WordToStrF(At<std::uint16_t>(p), l, d), numeric = true; break;
    case fbtLint: text = IntToStrF(At<std::int32_t>(p), l, d), numeric = true; break;
    case fbtStrn: {
      // The length byte comes with the row: it never reaches past the field.
      const std::size_t n = std::min<std::size_t>(*p, f->lenf > 0 ? f->lenf - 1 : 0);
      // In a field of 4 bytes one is the length, so a length byte of 200 still yields 3
      // characters.
      text.assign(reinterpret_cast<const char*>(p + 1), n);
      break;
    }
    // For a Boolean the column's decimals act as a switch: false shows "0" when they are not zero
    // and an empty cell otherwise.
    case fbtBool: text = *p ? "1" : d != 0 ? "0" : ""; break;
    case fbtSing: text = RealToStrF(l, d, At<float>(p)); break;
    case fbtDoub: text = RealToStrF(l, d, At<double>(p)), numeric = true; break;
    case fbtInt8: text = Int64ToStrF(At<std::int64_t>(p), l, d), numeric = true; break;
    case fbtAddr:
      text = PtrHexH(reinterpret_cast<const void*>(static_cast<std::uintptr_t>(At<std::uint32_t>(p)))).str();
      break;
    case fbtDate: text = DatelToStr(At<BZDATEL>(p), l, d); break;
    case fbtTime: text = TimelToStr(At<BZTIMEL>(p), l, d); break;
    case fbtDaTi: {
      const BZDATIM v = At<BZDATIM>(p);
      text = v == 0 ? "" : DaTiToStrF(v, l, d);
      break;
    }
    default: break;
  }
  // Formatted numbers are padded to the column's letters. PaintData aligns by pixel width, where
  // the padding would count as text, so 42 in 6 letters becomes "42" unless the column is
  // left-aligned.
  if (numeric && col.GetAlignHor() != clhLeft) text = WithoutLeadingBlanks(std::move(text));
  // PaintData sets FNextRowNum above 0 on the second and later grid rows of one record. The
  // field's value belongs to the first of them, and the hook below may still supply a text for the
  // others.
  if (FNextRowNum > 0) text.clear();
  if (FTextCell) {
    try {
      // The hook gets the finished text by reference and may replace it. A standard exception from
      // it becomes the text of this one cell, so the other cells still paint.
      FTextCell(*this, rec, f, text);
    } catch (const std::exception&) {
      text = "exception in FTextCell [" + f->tit + "]";
    }
  }
  if (text.size() > 255) text.resize(255);
  return text;
}

// ---- highlighting -----------------------------------------------------------------------

std::string TWGrid::MarkLikeText(std::string_view text) const {
  if (!FLikeColumn || FLikeText.empty()) return std::string(text);
  // Both sides are compared in upper case, but the tags go round the original letters at the
  // position found. Only the first match is marked.
  const std::size_t at = Up866(text).find(Up866(FLikeText.str()));
  if (at == std::string::npos) return std::string(text);
  const std::size_t n = FLikeText.size();
  return std::string(text.substr(0, at)) + FLikeColumn->FHiLikeO + std::string(text.substr(at, n)) +
         FLikeColumn->FHiLikeC + std::string(text.substr(at + n));
}

// Unlike MarkLikeText, this marks the typed search text only at the very start of the cell: with
// "G1" typed, "g12" is marked and "xg1" is not.
std::string TWGrid::MarkSearchText(std::string_view text) const {
  const std::size_t n = Fserif.size();
  if (!FOrdColumn || n == 0 || text.size() < n || Up866(text.substr(0, n)) != Up866(Fserif.str()))
    return std::string(text);
  return FOrdColumn->FHiLikeO + std::string(text.substr(0, n)) + FOrdColumn->FHiLikeC + std::string(text.substr(n));
}

// ---- cells ------------------------------------------------------------------------------

void TWGrid::DrawCell(int c, int r, const TRect& rect, TGridDrawState) {
  // A pending refill is done by the first cell painted after it was requested. The request is
  // cleared at once, so the remaining cells of the same paint do not fill again.
  if (Reads() && FDqnRegEx > 0) {
    FDqnRegEx = 0;
    // A new frame filled where the old one stood keeps the record it had current.
    const std::int32_t keep = FFillAt > 0 ? FFillAt + FCurr - 1 : 0;
    // No box can open inside a paint: a fill that failed warns when the paint is over.
    if (!Refill()) PostMsgAdr(Handle(), WM_WGRIDFRAME, static_cast<WPARAM>(FSource->crex), 0);
    ReadFrameHead();
    if (const FRUHA* h = keep > 0 ? HeadFrameUbn(*FSource) : nullptr) {
      // The absolute record number is turned back into a row of the new frame. If the old frame
      // started at 101 with row 3 current, keep is 103; a new frame starting at 100 makes row 4
      // current.
      FCurr = keep - h->ron + 1;
      FQmv = 0;
    }
    // The fill may have moved the current row and made the frame anew.
    void* old = FcoRecord;
    Clamp();
    if (FcoRecord != old) NotifyLinked("DrawCell");
  }
  if (!FDataPropsDef) {
    FDataPropsDef = true;
    AutoWidthAll(false);
  }
  FitUnsizedColumns();
  if (c < 0 || c >= Clq()) return;
  ECLT& s = Fcol[static_cast<std::size_t>(c)];
  TColumn& col = *s.cld;
  FOutTextColumn = &col;
  const int w = rect.Right - rect.Left, h = rect.Bottom - rect.Top;
  if (w <= 0 || h <= 0) return;
  // The bitmap is kept between cells and resized only when the size differs, so its canvas also
  // keeps the pen, brush and font of the previous cell. The painters therefore set what they use.
  if (col.Fbmp.Width() != w || col.Fbmp.Height() != h) col.Fbmp.SetSize(w, h);
  TCanvas& cv = col.Fbmp.Canvas();
  const TRect cell{0, 0, w, h};
  {
    // One painter for the cell's many small drawing calls.
    const TBitmapDrawing drawing(col.Fbmp);
    try {
      if (r == 0) PaintHead(cv, s, cell);
      else PaintData(cv, s, r, c, cell);
    } catch (const std::exception&) {
      // The message is drawn without a background, over whatever was painted before the exception.
      cv.Brush.Style = bsClear;
      cv.TextOut(FZazorH, FZazorV, "exception");
    }
  }
  // The copy waits until the block above has ended and its TBitmapDrawing is gone.
  Canvas().Draw(rect.Left, rect.Top, col.Fbmp);
  // CellText reads this field too, so a value left over from a record's later row would blank
  // texts asked for afterwards.
  FNextRowNum = 0;
}

void TWGrid::PaintHead(TCanvas& cv, ECLT& s, const TRect& r) {
  TColumn& col = *s.cld;
  FftlS.CopyToFont(cv.Font);
  if (col.FHeadPanel) cv.Font.SetStyle(cv.Font.Style() | fsUnderline);
  if (!Enabled()) cv.Font.SetColor(clGrayText);
  cv.Pen = TPen();
  cv.Brush.Color = FftlS.FBgrColor;
  cv.Brush.Style = bsSolid;
  // One non-zero colour is enough for a gradient. The brush is then cleared so that the caption
  // texts do not paint boxes over it.
  if (FftlS.FTopBgrColor || FftlS.FBotBgrColor) {
    GradRect(r, cv, FftlS.FTopBgrColor, FftlS.FBotBgrColor);
    cv.Brush.Style = bsClear;
  } else {
    cv.FillRect(r);
  }
  // A caption with fewer lines than the tallest is centred: with 3 rows in the head, 1 line and a
  // height of 16, y starts at (3 - 1) * 16 / 2 = 16. HeadLine then moves y on by one line per
  // call.
  int y = (FRowsInHead - s.qrw) * FftlS.FStrHeight / 2;
  const std::vector<std::string> lines = col.HeadLines();
  for (std::size_t i = 0; i < lines.size(); ++i) HeadLine(cv, lines[i], r, y, i == 0, i + 1 == lines.size());
  if (col.FSort != cosASC && col.FSort != cosDESC) return;
  const TPen pen = cv.Pen;
  const TColor brush = cv.Brush.Color;
  const TBrushStyle brushStyle = cv.Brush.Style;
  cv.Pen.Color = cv.Font.Color();
  cv.Pen.Width = 1;
  const int x = r.Left + 8, top = r.Top + 4, bottom = r.Bottom - 4;
  cv.MoveTo(x, top);
  cv.LineTo(x, bottom);
  // Ascending points down, descending up.
  const bool down = col.FSort == cosASC;
  // In a head 20 pixels high the shaft runs from 4 to 16; ascending puts the tip at 16 and the
  // base at 9, descending the tip at 4 and the base at 11.
  const int tip = down ? bottom : top, base = down ? bottom - 7 : top + 7;
  const TPoint tri[3] = {{x - 3, base}, {x + 3, base}, {x, tip}};
  cv.Brush.Color = cv.Font.Color();
  cv.Brush.Style = bsSolid;
  cv.Polygon(tri, 3);
  cv.Pen = pen;
  cv.Brush.Color = brush;
  cv.Brush.Style = brushStyle;
}

// One line of a head caption: "-" at the start or end aligns it left or
// right, "_" marks a group line, "|" at either end leaves that edge out.
void TWGrid::HeadLine(TCanvas& cv, std::string text, const TRect& r, int& y, bool first, bool last) {
  text = std::string(TrimView(text));
  bool left = false, right = false, group = false, noLeft = false, noRight = false;
  auto front = [&](char ch) {
    if (text.empty() || text.front() != ch) return false;
    text.erase(0, 1);
    return true;
  };
  auto back = [&](char ch) {
    if (text.empty() || text.back() != ch) return false;
    text.pop_back();
    return true;
  };
  // Marks are taken off in a fixed order, dash, underscore, bar, so at one end they must be
  // written that way from the outside in: "-_|Text". A leading dash wins, and a trailing one then
  // stays in the text.
  if (!(left = front('-'))) right = back('-');
  group = front('_') || back('_');
  noLeft = front('|');
  noRight = back('|');
  const int width = r.Right - r.Left;
  int tw = cv.TextWidth(text);
  // For a width of 80 and a text of 30, right alignment gives x = 51 and centring gives 25.
  int x = left ? 0 : right ? width + 1 - tw : (width + 1 - tw) / 2;
  if (x < 2) {
    // A text too wide for the cell loses characters from its end until it fits between margins of
    // 2 pixels. Left-aligned lines pass here too, since their x is 0.
    while (!text.empty() && tw + r.Left + 2 >= r.Right - 2) {
      text.pop_back();
      tw = cv.TextWidth(text);
    }
    x = 2;
  }
  const int bandTop = r.Top + FZazorV + y;
  const TBrushStyle keep = cv.Brush.Style;
  cv.Brush.Style = bsClear;
  cv.TextOut(r.Left + x, bandTop, text);
  cv.Brush.Style = keep;
  const int th = FftlS.FStrHeight;
  // The step comes before the option check, so that caption lines stack even when no edges are
  // drawn.
  y += th;
  if (!(Options() & goHorzLine)) return;
  // The first line's box reaches up to the cell's top and the last one's down to its bottom,
  // taking in the space left by centring. In between, a box overlaps the next by one pixel.
  TRect e{r.Left, first ? r.Top : bandTop, r.Right, last ? r.Bottom : bandTop + th + 1};
  unsigned flags = 0;
  if (first) flags |= BF_TOP;
  if (last || group) flags |= BF_BOTTOM;
  if (group && !last) e.Bottom -= 1;
  // A group line aligned to one side also drops the edge on that side, so it can run on into the
  // neighbouring head.
  if (!noLeft && !(group && left)) flags |= BF_LEFT;
  if (!noRight && !(group && right)) flags |= BF_RIGHT;
  cv.DrawEdge(e, BDR_RAISEDINNER, flags);
}

// The font and brush of a data cell; top and bottom get the gradient colours.
bool TWGrid::CellColors(TCanvas& cv, const ECLT& s, bool curRow, bool curCol, TColor& top, TColor& bot) {
  // Inside a form the form's active control decides, so the row can keep its active look while the
  // window itself lacks the focus. The current-row font is used only in the active state.
  const bool active = FFrm ? FFrm->ActiveControl() == this : Focused();
  const EFNT& f = curRow && active ? s.fsl : s.fbg;
  SetFontEFNT(f, cv.Font);
  cv.Brush.Style = bsSolid;
  cv.Brush.Color = f.ColorBgr;
  top = f.TopColorBgr;
  bot = f.BotColorBgr;
  // Only the focused cell of the current row is darkened: 128, 128, 128 becomes 102, 102, 102. The
  // colour must be resolved to RGB first, as it may be a system colour. A gradient, if set, covers
  // this brush.
  if (curRow && active && curCol && Focused()) cv.Brush.Color = ScaleColor(ColorToRGB(f.ColorBgr), -20);
  // Without activity the row has its ordinary font, and these two colours replace the column's
  // gradient to keep it recognisable.
  if (curRow && !active) {
    top = FTopBgrColorCursNac;
    bot = FBotBgrColorCursNac;
  }
  return active;
}

void TWGrid::PaintData(TCanvas& cv, ECLT& s, int row, int slot, const TRect& r) {
  TColumn& col = *s.cld;
  cv.Pen = TPen();
  if (!FSource) {
    TColor top = 0, bot = 0;
    CellColors(cv, s, row == FCurr && !(FFrm && FFrm->FNoErrorSourcesOpen), false, top, bot);
    cv.FillRect(r);
    if (FFrm && FFrm->FNoErrorSourcesOpen) return;
    cv.Brush.Style = bsClear;
    cv.TextOut(col.FZazorH, col.FZazorV, std::to_string(row) + ":" + std::to_string(slot) + " (without Source)");
    return;
  }
  if (!FSrcO) return;
  // Rows below the last record of the frame get the plain background: 3 records of 2 rows each
  // cover grid rows 1 to 6, so row 7 is empty.
  if (FQfp * FRowsPerRec < row) {
    cv.Brush.Style = bsSolid;
    cv.Brush.Color = s.fbg.ColorBgr;
    cv.FillRect(r);
    return;
  }
  std::int32_t rr = row;
  if (FRowsPerRec > 1) {
    // With 3 rows per record, grid row 5 belongs to record 2 and is its second row, so FNextRowNum
    // is 1.
    rr = (row - 1) / FRowsPerRec + 1;
    FNextRowNum = (row - 1) % FRowsPerRec;
  }
  const bool curRow = (FRowsPerRec > 1 ? FCurr * FRowsPerRec - 1 : FCurr) == row;
  const bool curCol = slot == FCurrCol;
  const void* rec = DataFrameUbn(*FSource, rr);
  std::string text = std::to_string(row) + ":" + std::to_string(slot);
  if (rec) {
    if (const FRUHA* h = HeadFrameUbn(*FSource)) FRowRec = h->ron + row - 1;
    text = CellText(rec, col, text, col.FFipa);
    if (&col == FLikeColumn) text = MarkLikeText(text);
    if (&col == FOrdColumn && !Fserif.empty()) text = MarkSearchText(text);
  }
  TColor top = 0, bot = 0;
  const bool active = CellColors(cv, s, curRow, curCol, top, bot);
  if (FColorCell && rec && col.FFipa) {
    FColorCell(cv, rec, col.FFipa, curRow, curCol);
    // On the current row the hook's font is kept, but the brush is set again so that the cursor
    // colour stays visible. The gradient colours of the first call remain in force.
    if (curRow) {
      TColor t2 = 0, b2 = 0;
      const TFont hooked = cv.Font;
      CellColors(cv, s, curRow, curCol, t2, b2);
      cv.Font = hooked;
    }
  }
  if (top || bot) {
    GradRect(r, cv, top, bot);
    cv.Brush.Style = bsClear;
  } else {
    cv.FillRect(r);
  }
  const int hgap = col.FZazorH, vgap = col.FZazorV, w = r.Right - r.Left, t = r.Bottom - r.Top;
  const int th = cv.TextHeight("!");
  int x = hgap, y = vgap;
  // Only a right or centred text needs its width.
  if (const TAlignH a = col.GetAlignHor(); a != clhLeft) {
    int tw = 0;
    std::string plain;
    // The text may carry markup tags by now, so its width is measured by the markup-aware routine
    // and not by TextWidth.
    WidthTextC(cv, text, tw, plain);
    // With a width of 80, a text of 30 and a gap of 2, right alignment gives 49 and centring 25. A
    // text too wide starts at the gap and so loses its end, not its beginning.
    x = std::max(a == clhRight ? w - tw - hgap + 1 : (w - tw + 1) / 2, hgap);
  }
  switch (col.FAlignV) {
    case clvBottom: y = std::max(t - th - vgap + 1, vgap); break;
    case clvCenter: y = std::max((t - th + 1) / 2, vgap); break;
    default: break;
  }
  TRect area = r;
  // The hook may draw and may also move the area and the text's start, which is why it runs after
  // the alignment and before the text.
  if (FPaintCell && rec && col.FFipa) FPaintCell(cv, area, rec, col.FFipa, x, y);
  // Set after both hooks, so that a disabled grid's colour wins over any font colour they chose.
  if (!Enabled()) cv.Font.SetColor(clInactiveBorder);
  OutTextC(cv, area, x, text, y);
  if (curRow && !active && (Options() & goHorzLine)) {
    cv.Pen = {clBlack, 1, psDot};
    cv.Brush.Style = bsClear;
    cv.Rectangle(r.Left + 1, r.Top + 1, r.Right - 1, r.Bottom - 1);
    cv.Pen = TPen();
  }
}

// Finds how far the paint hook pushes the text to the right by running it on a separate canvas
// that has the cell's font. A hook that moves area.Left by 4 and x from 2 to 20 gives 22.
int TWGrid::HookIndent(const TColumn& col, const void* rec, const TCanvas& cv, int width, int height) {
  if (!FPaintCell || !rec || !col.FFipa) return 0;
  TCanvas none;
  none.Font.Assign(cv.Font);
  TRect area{0, 0, width, height};
  int x = col.FZazorH, y = col.FZazorV;
  FPaintCell(none, area, rec, col.FFipa, x, y);
  return area.Left + x - col.FZazorH;
}

// ---- run-time font and colour changes ---------------------------------------------------

void TWGrid::FontColorChanged(std::uint32_t msg, std::int32_t kind, std::int32_t slot) {
  // Slots in the message count from 1. Zero or a number out of range selects no column, and the
  // grid's own font is then meant.
  ECLT* one = slot > 0 && slot <= Clq() ? &Fcol[static_cast<std::size_t>(slot - 1)] : nullptr;
  TBFont& gridFont = kind == 3 ? FfslS : FfbgS;
  auto own = [&](ECLT& s) -> TBFont& { return kind == 3 ? s.cld->FCurrFont : s.cld->FSimpFont; };
  auto rec = [&](ECLT& s) -> EFNT& { return kind == 3 ? s.fsl : s.fbg; };
  if (msg == WM_WGRIDFONT) {
    if (kind == 1) {
      MeasureFont(FftlS);
    } else if (kind == 2 || kind == 3) {
      TBFont& f = one ? own(*one) : gridFont;
      MeasureFont(f);
      f.FNotDefault = true;
      for (ECLT& s : Fcol)
        if (!one || &s == one) {
          f.GetEFNT(rec(s));
          // The height comes from MeasureFont, so the font has to be measured before it is copied
          // to the slots.
          rec(s).TextHig = f.FStrHeight;
        }
    }
    // A new text height changes the row heights and with them the number of rows that fit, so the
    // layout comes before the new frame.
    LayoutRows();
    StartFrame(-1);
  } else if (kind == 2 || kind == 3) {
    TBFont& f = one ? own(*one) : gridFont;
    f.FNotDefault = true;
    for (ECLT& s : Fcol)
      if (!one || &s == one) {
        rec(s).ColorBgr = f.FBgrColor;
        if (one || kind == 2) {
          rec(s).TopColorBgr = f.FTopBgrColor;
          rec(s).BotColorBgr = f.FBotBgrColor;
        }
      }
    if (!one && kind == 2) SetColor(f.FBgrColor);
  }
  Invalidate();
}

// ---- mouse ------------------------------------------------------------------------------

// The cell of the last press decides what the column menu acts on.
void TWGrid::SetMouseCursor(const TColumn& col) {
  // A cursor chosen for the column wins; otherwise an editable column shows the text beam.
  if (col.FCursor != crsDefault) SetCursor(kStandCursors[col.FCursor]);
  else SetCursor(col.FEditor ? crIBeam : crDefault);
}
