// A control class written in Wyx with the properties of the toolkit's font
// gets the protocol the toolkit's own font class has: the same property
// numbers in the stream loader, the snapshot and the registration, the same
// type codes and the same enumeration values.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "foundation/strings.h"
#include "script/compiler/protsyn.h"
#include "testing/script/compiler/prottest.h"
#include "script/core/module.h"
#include "script/core/testkit/diag.h"
#include "toolkit/core/wfont.h"

namespace {

// "name code number: ENUMERATION VALUES" per property the toolkit registers.
std::vector<std::string> Registered(QYFRE* m, std::string_view cls) {
  std::vector<std::string> out;
  const QYRTC* c = FindRtv(m, cls);
  for (const QYCLP* p = c && c->dsc ? c->dsc->fir : nullptr; p; p = p->nxt) {
    std::string line = std::string(PView(p->poc->nam)) + " " + std::to_string(p->fbt) + " " + std::to_string(p->nup);
    if (p->abt && p->abt->typ == oprENU) {
      line += ": " + UpStr(PView(As<QYENU>(p->abt)->nam));
      for (const QYOPR* v = As<QYOWN>(p->abt)->fir; v; v = v->nxtO)
        line += " " + UpStr(PView(As<QYDEC>(const_cast<QYOPR*>(v))->namO));
    }
    out.push_back(line);
  }
  return out;
}

// The arguments of a call «name(a,b,...)» in the list, each as text.
std::vector<std::string> Args(const QYVEL* list, std::string_view name) {
  std::vector<std::string> out;
  if (!list || VText(list) != name || !list->nxt || !list->nxt->bot) return out;
  std::string arg;
  for (const QYVEL* e = list->nxt->bot; e; e = e->nxt) {
    if (e->typ == tyvZAP) {
      out.push_back(arg);
      arg.clear();
    } else if (e->bot) {  // a bracketed list of strings
      for (const QYVEL* s = e->bot; s; s = s->nxt)
        if (s->typ == tyvSTR) arg += " " + UpStr(VText(s));
    } else {
      arg += VText(e);
    }
  }
  out.push_back(arg);
  return out;
}

// The same lines from the generated registration's statements.
std::vector<std::string> Generated(const QYOPR* reg) {
  std::vector<std::string> out;
  const QYOPR* added = As<QYOWN>(const_cast<QYOPR*>(As<QYOWN>(const_cast<QYOPR*>(reg))->lst))->lst;  // if b, if not NIL
  for (const QYOPR* n = As<QYOWN>(const_cast<QYOPR*>(added))->fir; n; n = n->nxtO) {
    if (const auto a = Args(n->cel, "AddPropVCPBE"); a.size() == 4) {
      std::string code;
      for (int c : {fbtChar, fbtLint, fbtBool, fbtLStr, fbtNums, fbtBits, fbtObjc}) {
        std::string id;
        FbtToStr(c, id);
        if (id == a[2]) code = std::to_string(c);
      }
      out.push_back(a[1] + " " + code + " " + a[3]);
    } else if (const auto e = Args(n->cel, "AddEnumVCPBE"); e.size() == 4) {
      out.back() += ": " + UpStr(e[2]) + e[3];
    }
  }
  return out;
}

// The labels of the case branches, and the first argument of every snapshot call.
std::vector<std::string> Labels(const QYOPR* loader) {
  std::vector<std::string> out;
  const QYOPR* loop = As<QYOWN>(const_cast<QYOPR*>(loader))->lst;
  for (const QYOPR* b = As<QYOWN>(As<QYOWN>(const_cast<QYOPR*>(loop))->fir)->fir; b; b = b->nxtO)
    out.emplace_back(VText(b->cel));
  return out;
}
std::vector<std::string> Snapshot(const QYOPR* fix) {
  std::vector<std::string> out;
  for (const QYOPR* n = As<QYOWN>(const_cast<QYOPR*>(fix))->fir; n; n = n->nxtO)
    for (std::string_view call : {"FixNN", "FixS", "Fixn", "FixBits"})
      if (n->cel && n->cel->nxt && n->cel->nxt->nxt && VText(n->cel->nxt->nxt) == call)
        out.emplace_back(VText(n->cel->nxt->nxt->nxt->bot));
  return out;
}

TEST(WyxControlProtocol, AWyxFontClassMatchesTheToolkitFont) {
  TWyxDiag diag;
  QYFRE* reg = NewQYFRE("SETTS", "");
  TWFont::RegClassQYFRE(reg, true);

  TProtClass k;
  QYNME* pitch = k.Enum("TFontPitch", {"fpDefault", "fpVariable", "fpFixed"});
  QYNME* style = k.Enum("TFontStyle", {"fsBold", "fsItalic", "fsUnderline", "fsStrikeOut"}, "TFontStyles");
  QYNME* quality = k.Enum("TFontQuality", {"fqDefault", "fqDraft", "fqProof", "fqNonAntialiased", "fqAntialiased",
                                           "fqClearType", "fqClearTypeNatural"});
  QYTYP* f = k.Class("TWFont", nullptr);
  Incl(f->kste, typLPS);
  k.Section(f, 3);
  k.Prop(f, "PropsLoader", "TWForm", 0, nullptr, 0);
  k.Prop(f, "PropsFixer", "TWForm", 0, nullptr, 0);
  k.Section(f, 6);
  const std::uint32_t hidden = 1u << pccPSH | 1u << pccHID;
  k.Prop(f, "Charset", "NN", fbtLint, nullptr, hidden);  // the numbers the toolkit's stream leaves free
  k.Prop(f, "Color", "NN", fbtLint);
  k.Prop(f, "Height", "NN", fbtLint, nullptr, hidden);
  k.Prop(f, "Name", "S", fbtLStr);
  k.Prop(f, "Pitch", "TFontPitch", 0, pitch);
  k.Prop(f, "Size", "NN", fbtLint);
  k.Prop(f, "Style", "TFontStyles", 0, style);
  k.Prop(f, "Quality", "TFontQuality", 0, quality);
  ProtocolTYP(k.m, f);

  const std::vector<std::string> toolkit = Registered(reg, "TWFONT");
  ASSERT_EQ(toolkit.size(), 6u);
  EXPECT_EQ(Generated(TProtClass::Member(f, "RegClassQYFRE")), toolkit);
  // the toolkit's stream and snapshot go by the numbers it registers, in its table's order
  std::vector<std::string> numbers;
  for (const std::string& line : toolkit) {
    const std::size_t at = line.find(' ', line.find(' ') + 1) + 1;
    numbers.push_back(line.substr(at, line.find_first_of(" :", at) - at));
  }
  ASSERT_EQ(numbers, (std::vector<std::string>{"2", "4", "5", "6", "7", "8"}));
  EXPECT_EQ(Labels(TProtClass::Member(f, "LoadPropsIn")), numbers);
  EXPECT_EQ(Snapshot(TProtClass::Member(f, "FixSettingsIn")), numbers);
  DoneQYFRE(reg);
}

}  // namespace
