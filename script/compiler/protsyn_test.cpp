// The control protocol of Wyx classes: property numbers across generations,
// the 254 bound, rings of ancestors, and the generated members of a sample
// control class printed as target-language text.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "foundation/cp1251.h"
#include "script/compiler/protsyn.h"
#include "script/compiler/typrcmp.h"
#include "testing/script/compiler/prottest.h"
#include "script/core/testkit/diag.h"

namespace {

// Log lines without numbers; the binding of run-time routine names against
// the window class (which these programs lack) apart.
struct Lines {
  // log keeps the messages whose order and wording the tests compare in full; bound keeps only the
  // routine names cut from the binding warnings, so a test that ignores them needs no window
  // class.
  std::vector<std::string> log, bound;
};
Lines Split(const TWyxDiag& diag) {
  Lines out;
  // This text must match the logged warning to the last character, opening bracket included. If
  // its wording changes, the binding lines fall into log and the tests that compare log exactly
  // start to fail.
  const std::string bind = "Warning * CompileFormObjVCL. Не найден объект ["_w;
  for (const std::string& l : diag.lines) {
    // The first ten characters hold the line number, which would change with any added message. A
    // line of ten characters or fewer is kept whole, since it has nothing behind such a prefix.
    const std::string t = l.size() > 10 ? l.substr(10) : l;
    // rfind with position 0 is a prefix test. The name runs from the end of the prefix to the
    // first closing bracket, and the prefix itself has only an opening one, so that bracket
    // belongs to the name.
    if (t.rfind(bind, 0) == 0) out.bound.push_back(t.substr(bind.size(), t.find(']') - bind.size()));
    else out.log.push_back(t);
  }
  return out;
}

// Prints the entries PulshTYP left in the class's extension as "number name:type code/size", with
// " hidden" added for pccHID, so "3 Tag:7/4 hidden" is number 3, code 7, four bytes. Call it after
// numbering; the extension must exist, because its first entry is read without a check.
std::vector<std::string> Chain(QYTYP* t) {
  std::vector<std::string> out;
  // The name comes from the property the entry points to now. A redeclaration replaces that
  // pointer, so the spelling shown is that of the most derived class while the number stays the
  // ancestor's.
  for (const QYCLP* p = TProtClass::Ext(t)->fir; p; p = p->nxt)
    out.push_back(std::to_string(p->nup) + " " + std::string(PView(p->poc->nam)) + ":" + std::to_string(p->fbt) + "/" +
                  std::to_string(p->siz) + (InSet(p->ste, pccHID) ? " hidden" : ""));
  return out;
}

// Three generations are numbered through the youngest class. The walk goes to the oldest ancestor
// first, so TBase takes 1 to 3, TMid adds 4 and TTop goes on from 5.
TEST(WyxProtocol, NumbersAcrossGenerations) {
  TWyxDiag diag;
  TProtClass k;
  QYNME* align = k.Enum("TAlign", {"alNone", "alTop", "alClient"});
  QYNME* anchors = k.Enum("TAnchorKind", {"akLeft", "akTop", "akRight", "akBottom"}, "TAnchors");
  QYTYP* base = k.Class("TBase", nullptr);
  QYPOC* width = k.Prop(base, "Width", "NN", fbtLint);
  k.Prop(base, "Caption", "S", fbtLStr);
  k.Prop(base, "Tag", "NN", fbtLint, nullptr, 1u << pccPSH | 1u << pccHID);
  QYTYP* mid = k.Class("TMid", base);
  k.Prop(mid, "Align", "TAlign", 0, align);
  // The redeclaration brings no type of its own; Property then reads it from the inherited
  // property through tpr. Width therefore keeps both number 1 and 7/4.
  k.Redeclare(mid, "Width", width);
  QYTYP* top = k.Class("TTop", mid);
  k.Prop(top, "Anchors", "TAnchors", 0, anchors);
  k.Prop(top, "CAPTION", "C", fbtChar);  // redeclared with another type: same number
  k.Prop(top, "Owner", "TBase", 0, k.Type("TBase"));
  // Lost and Bare fail at different steps: Lost has no type name at all, Bare has one but neither
  // a type code nor a name entry behind it. Both return before Entry is called, so they use up no
  // number and Gone, declared after them, gets 7.
  QYPOC* lost = k.Prop(top, "Lost", "", 0);
  QYPOC* untyped = k.Prop(top, "Bare", "TNone", 0);
  QYPOC* gone = k.Prop(top, "Gone", "NN", fbtLint, nullptr, 1u << pccPSH | 1u << pccINH);
  EXPECT_TRUE(PulshTYP(k.m, top));
  // Entries are found by upper-cased name, so CAPTION reuses number 2 of Caption and overwrites
  // its 18/4 with 2/1. An enumeration takes one byte, and the four anchor kinds fit in a one-byte
  // set.
  EXPECT_EQ(Chain(top), (std::vector<std::string>{"1 Width:7/4", "2 CAPTION:2/1", "3 Tag:7/4 hidden", "4 Align:29/1",
                                                  "5 Anchors:30/1", "6 Owner:33/4", "7 Gone:7/4"}));
  EXPECT_EQ(Split(diag).log, (std::vector<std::string>{"Warning * PulshTYP. Нет типа свойства [Lost]"_w,
                                                       "Warning * PulshTYP. Свойство [Bare] типа [TNone] без дескриптора"_w}));
  // oprHID is set at the very end of Property, and only for pccINH or pccHID. Lost and Bare carry
  // neither flag and never get that far; Gone is numbered and hidden by its pccINH.
  EXPECT_FALSE(InSet(lost->ste, oprHID));
  EXPECT_FALSE(InSet(untyped->ste, oprHID));
  EXPECT_TRUE(InSet(gone->ste, oprHID));
  // the ancestor numbered on its own keeps the same numbers
  EXPECT_TRUE(PulshTYP(k.m, mid));
  // Each class fills a chain of its own, emptied when PulshTYP starts. What TTop did to Caption is
  // not seen here: TMid still has the string property as 18/4.
  EXPECT_EQ(Chain(mid), (std::vector<std::string>{"1 Width:7/4", "2 Caption:18/4", "3 Tag:7/4 hidden", "4 Align:29/1"}));
}

// A standard-type name entry numbers an integer property when its descriptor
// is of kind 32 or 15; other kinds and a missing descriptor give no entry.
TEST(WyxProtocol, StandardTypeEntries) {
  TWyxDiag diag;
  TProtClass k;
  // These descriptors are locals whose addresses go into the name table, so they must outlive the
  // PulshTYP call below.
  QYSTD word{32}, card{15}, other{7};
  QYTYP* c = k.Class("TStd", nullptr);
  // The property is made with type code 0 and then pointed at the entry just registered. The zero
  // matters: with a code set, PulshTYP would take the size from it and not look at the entry's
  // kind.
  const auto prop = [&](std::string_view name, std::string_view type, QYSTD* d) {
    // The kind is written as a number because its constant is local to the numbering source. The
    // two must be kept equal, or the entry falls into another branch of ByKind.
    RegNameIn(k.m, k.m->nms, type.data(), TProtClass::Len(type), d, 23);  // PNMT_StdT
    k.Prop(c, name, type, 0)->anm = k.Type(type);
  };
  prop("A", "SWORD", &word);
  prop("B", "SCARD", &card);
  prop("C", "SOTHER", &other);
  prop("D", "SNONE", nullptr);
  EXPECT_TRUE(PulshTYP(k.m, c));
  EXPECT_EQ(Chain(c), (std::vector<std::string>{"1 A:7/4", "2 B:7/4"}));
  EXPECT_EQ(Split(diag).log, (std::vector<std::string>{
                                 ".. PulshTYP.      [C] PNMT_StdT стандартный тип [SOTHER] не реализован"_w,
                                 ".. PulshTYP.      [D] PNMT_StdT стандартный тип [SNONE] не реализован"_w}));
  // For this kind the entry's address is a descriptor and not a syntax node, so ByKind clears the
  // node pointer. An entry that kept it would let later code read a descriptor as a node.
  for (const QYCLP* p = TProtClass::Ext(c)->fir; p; p = p->nxt) EXPECT_EQ(p->abt, nullptr);
}

TEST(WyxProtocol, IdentificationNumbersPastTheStreamEndAndRings) {
  TWyxDiag diag;
  TProtClass k;
  QYTYP* c = k.Class("TMany", nullptr);
  k.Prop(c, "Name", "S", fbtLStr, nullptr, 1u << pccPSH | 1u << pccNAM);
  // Key is a second identification property. The first one stays in the chain's nam and Key only
  // draws a warning, yet it is still numbered, as 2.
  k.Prop(c, "Key", "NN", fbtLint, nullptr, 1u << pccPSH | 1u << pccNAM);
  // With Name and Key the class has 256 properties, and P followed by i is the i-th. P254 takes
  // the last number; P255 and P256 are refused one by one, each with its own warning, and
  // numbering as a whole still succeeds.
  for (int i = 3; i <= 256; ++i) k.Prop(c, "P" + std::to_string(i), "NN", fbtLint);
  EXPECT_TRUE(PulshTYP(k.m, c));
  const QYCLD* x = TProtClass::Ext(c);
  EXPECT_EQ(x->lst->nup, 254);
  EXPECT_EQ(PView(x->nam->poc->nam), "Name");
  EXPECT_EQ(Split(diag).log,
            (std::vector<std::string>{
                "Warning * PulshTYP. Повторно задано идентификационное свойство [Key] вместо [Name]"_w,
                "Warning * PulshTYP. Номер свойства [P255] типа [NN] больше 254: 255 завершает поток"_w,
                "Warning * PulshTYP. Номер свойства [P256] типа [NN] больше 254: 255 завершает поток"_w}));
  // a ring of ancestors ends, and nothing is generated for the class
  QYTYP* a = k.Class("TA", nullptr);
  QYTYP* b = k.Class("TB", a);
  // TB already descends from TA, so this closes the ring TA, TB, TA. Class keeps the types it has
  // entered in path and stops at the second TA, before any property is numbered, which is why the
  // message names TA twice.
  TProtClass::Ext(a)->prd = b;
  diag.Clear();
  EXPECT_FALSE(PulshTYP(k.m, a));
  EXPECT_EQ(Split(diag).log, std::vector<std::string>{"Warning * PulshTYP. [TA] предок [TA] повторяется в цепочке предков"_w});
  // A fixer property would normally bring in the settings methods, as it does for the sample class
  // further down. Adding it here shows that their absence comes from the failed numbering and not
  // from a class that never asked for them.
  k.Prop(a, "PropsFixer", "TWForm", 0);
  ProtocolTYP(k.m, a);
  EXPECT_EQ(TProtClass::Member(a, "FixSettingsIn"), nullptr);
}


// Numbering follows a class's kAncestorMax ancestors and a property type's
// kTypeNameChainMax declared type names; one more of either is refused with
// a warning.
TEST(WyxProtocol, ChainsToTheLimit) {
  // With 0 both chains are exactly as long as allowed; with 1 they are one step longer. Testing
  // both sides fixes the limits to the exact count.
  for (const int extra : {0, 1}) {
    SCOPED_TRACE(extra);
    TWyxDiag diag;
    TProtClass k;
    QYTYP* base = k.Class("TBase", nullptr);
    k.Prop(base, "Width", "NN", fbtLint);
    QYTYP* top = base;
    // Class T<n> has n ancestors: T<n-1> down to T1, and TBase. The last one made therefore has
    // kAncestorMax + extra of them.
    for (int n = 1; n <= kAncestorMax + extra; ++n) top = k.Class("T" + std::to_string(n), top);
    EXPECT_EQ(PulshTYP(k.m, top), extra == 0);
    // The refused chain is empty, not partly filled. Ancestors are entered before any property is
    // numbered, so passing the limit at TBase stops the walk while no entry exists.
    EXPECT_EQ(Chain(top), extra ? std::vector<std::string>{} : std::vector<std::string>{"1 Width:7/4"});
    EXPECT_EQ(Split(diag).log, extra ? std::vector<std::string>{"Warning * PulshTYP. [T" + std::to_string(kAncestorMax + 1) +
                                                                 "] цепочка предков длиннее "_w + std::to_string(kAncestorMax)}
                                     : std::vector<std::string>{});

    diag.Clear();
    QYNME* to = nullptr;  // the last name is an integer type
    // The loop counts down because each alias needs the entry it refers to. The highest number is
    // made first and holds the integer code; TA1 comes last, refers to TA2 and so heads the chain.
    for (int n = kTypeNameChainMax + extra; n >= 1; --n) {
      const std::string name = "TA" + std::to_string(n);
      auto* d = As<QYDEC>(AddDEC(k.m, nullptr, false));
      d->nam = BslStr(k.m, name);
      // An alias has either a type code or a further name, not both. PulshTYP takes the code only
      // from a declaration without a further name.
      d->fbt = to ? 0 : fbtLint;
      d->anm = to;
      d->abt = to ? static_cast<QYOPR*>(to->adx) : nullptr;
      RegNameIn(k.m, k.m->nms, name.data(), TProtClass::Len(name), d, PNMT_TypeQ);
      to = k.Type(name);
    }
    QYTYP* c = k.Class("TAliased", nullptr);
    // TA1 itself counts as the first name. At the limit the walk ends on the integer declaration
    // just in time; with one name more the count reaches kTypeNameChainMax while another alias is
    // still to come.
    k.Prop(c, "Size", "TA1", 0, to);
    // This is true for both lengths. A property with an unresolvable type is dropped with a
    // warning, whereas too many ancestors fail the whole class, as above.
    EXPECT_TRUE(PulshTYP(k.m, c));
    EXPECT_EQ(Chain(c), extra ? std::vector<std::string>{} : std::vector<std::string>{"1 Size:7/4"});
    EXPECT_EQ(Split(diag).log, extra ? std::vector<std::string>{"Warning * PulshTYP. [Size] PNMT_TypeQ цепочка типов длиннее "_w +
                                                                 std::to_string(kTypeNameChainMax) + " или без декларации"_w}
                                     : std::vector<std::string>{});
  }
}

// The class body: section lines, properties by name, fields and generated members.
std::string Body(QYTYP* t) {
  std::string out;
  // Nodes come out in body order, so the text also fixes where generated members are inserted
  // between sections and properties. Properties show as bare names because they serve only as
  // landmarks.
  for (const QYOPR* n = t->fir; n; n = n->nxtO) {
    if (n->typ == oprSMP) out += "section " + std::to_string(n->vop) + "\n";
    else if (n->typ == oprPOC) out += "property " + std::string(PView(As<QYPOC>(const_cast<QYOPR*>(n))->nam)) + "\n";
    else out += ProtDump(n);
  }
  return out;
}

// A control class with a property of each kind, a nested font with a loader
// of its own and a list of items named by their Name.
struct Sample {
  explicit Sample(TProtClass& k) {
    QYNME* align = k.Enum("TAlign", {"alNone", "alTop", "alClient"});
    QYNME* anchors = k.Enum("TAnchorKind", {"akLeft", "akTop"}, "TAnchors");
    font = k.Class("TSubFont", nullptr);
    // typLPS marks a class that has a loader. ReachedFromTheTypeCompiler shows the type compiler
    // setting it for a class with PropsLoader; here that compiler is not run, so the flag is set
    // by hand.
    Incl(font->kste, typLPS);
    item = k.Class("TItem", nullptr);
    Incl(item->kste, typLPS);
    k.Prop(item, "Name", "S", fbtLStr, nullptr, 1u << pccPSH | 1u << pccNAM);
    // The item is numbered on its own because numbering the box visits only the box and its
    // ancestors, not the types of its properties. This puts Name into the item chain's nam as the
    // identification property.
    PulshTYP(k.m, item);
    box = k.Class("TBox", nullptr);
    Incl(box->kste, typLPS);
    k.Section(box, 3);
    // Without pccPSH the loader and the fixer take no numbers, so Name is 1. The method named in
    // aft becomes the last statement of LoadPropsIn.
    k.Prop(box, "PropsLoader", "TWForm", 0, nullptr, 0)->aft = BslStr(k.m, "AfterLoad");
    // The method named in ffr is called at the start of both FixSettingsIn and NewSettingsIn, so
    // saving and comparing see the control in the same prepared state.
    k.Prop(box, "PropsFixer", "TWForm", 0, nullptr, 0)->ffr = BslStr(k.m, "BeforeFix");
    k.Section(box, 6);
    k.Prop(box, "Name", "S", fbtLStr, nullptr, 1u << pccPSH | 1u << pccNAM);
    k.Prop(box, "Width", "NN", fbtLint);
    k.Prop(box, "Visible", "L", fbtBool);
    k.Prop(box, "Align", "TAlign", 0, align);
    // The name in wth makes the generated ForAnchors pass the call on to Inner once the box's own
    // anchors have been set.
    k.Prop(box, "Anchors", "TAnchors", 0, anchors)->wth = BslStr(k.m, "Inner");
    k.Prop(box, "Font", "TSubFont", 0, k.Type("TSubFont"));
    QYPOC* items = k.Prop(box, "Items", "TItem", 0, k.Type("TItem"), 1u << pccPSH | 1u << pccLST);
    // The three names give the generated code its access to the list: ItemByName finds the item to
    // load or update, while FirstItem and NextItem drive the loop that saves items and step
    // through them during comparison.
    items->mrn = BslStr(k.m, "ItemByName");
    items->mrf = BslStr(k.m, "FirstItem");
    items->mrx = BslStr(k.m, "NextItem");
    // Hint and Secret take numbers 8 and 9 but differ in use: pccNTS keeps Hint out of the saved
    // settings, while pccHID keeps Secret out of the generated code altogether.
    k.Prop(box, "Hint", "S", fbtLStr, nullptr, 1u << pccPSH | 1u << pccNTS);
    k.Prop(box, "Secret", "NN", fbtLint, nullptr, 1u << pccPSH | 1u << pccHID);
  }
  QYTYP *font, *item, *box;
};

// The whole generated text is compared, so order and indentation count. Temporaries are numbered
// in one run, V00000 to V00014, through the methods of the class; one more temporary in an early
// method shifts the names in those after it.
TEST(WyxProtocol, GeneratedMembersOfAControlClass) {
  TWyxDiag diag;
  TProtClass k;
  Sample s(k);
  diag.Clear();
  // Some expected steps depend on order. Loading an item saves FlpPtr, reads ahead to its name,
  // then restores FlpPtr so that the item's own loader reads the name again. TransSettsIn restores
  // it likewise, because NewSettingsIn has already consumed the data. Set members arrive bytewise:
  // e keeps counting across bytes while i restarts at 0, so bit 1 of a second byte is element 9.
  ProtocolTYP(k.m, s.box);
  // the hidden property has no code; Hint (left out of settings) is loaded and registered only
  EXPECT_EQ(Body(s.box), R"(section 3
var FxProps: Pointer
var FzProps: NN
var FAnchorsLoad: TAnchors
var FAnchorsLoaded: L
property PropsLoader
procedure LoadProps(a: array of Byte)
  PropsLoader.InitLoadProps(a)
  LoadPropsIn(PropsLoader)
  PropsLoader.DoneLoadProps
procedure LoadPropsIn(PropsLoader: TWForm)
  var Cmd: NN
  var q: NN
  var b: NN
  var i: NN
  var e: NN
  var V00000: NN
  var V00001: S
  while PropsLoader.GetCmdLops(Cmd) do
    case Cmd of
      1:
        Name := PropsLoader.AsSLops
      2:
        Width := PropsLoader.AsNNLops
      3:
        Visible := PropsLoader.AsLLops
      4:
        Align := Main.TAlign(PropsLoader.AsnLops)
      5:
        FAnchorsLoaded := True
        FAnchorsLoad := []
        e := 0
        q := PropsLoader.AsnLops
        while q>0 do
          b := PropsLoader.AsnLops
          i := 0
          while i<8 do
            if (b and (1 shl i))<>0 then
              Include(FAnchorsLoad,TAnchorKind(e))
            Inc(i)
            Inc(e)
          Dec(q)
      6:
        TSubFont(Font).LoadPropsIn(PropsLoader)
      7:
        V00000 := PropsLoader.FlpPtr
        PropsLoader.GetCmdLops(Cmd)
        V00001 := PropsLoader.AsSLops
        PropsLoader.FlpPtr := V00000
        TItem(ItemByName(V00001)).LoadPropsIn(PropsLoader)
      8:
        Hint := PropsLoader.AsSLops
  AfterLoad
function AnchorsNewSettings(PropsFixer: TWForm): L
  var q: NN
  var b: NN
  var i: NN
  var e: NN
  Result := False
  e := 0
  q := PropsFixer.AsnLops
  while q>0 do
    b := PropsFixer.AsnLops
    i := 0
    while i<8 do
      if ((b and (1 shl i))<>0)<>(TAnchorKind(e) in Anchors) then
        Result := True
      Inc(i)
      Inc(e)
    Dec(q)
procedure FixSettingsIn(PropsFixer: TWForm)
  var V00002: TItem
  BeforeFix
  PropsFixer.FixS(1,Name)
  PropsFixer.FixNN(2,Width)
  PropsFixer.FixL(3,Visible)
  PropsFixer.Fixn(4,Byte(Align))
  PropsFixer.FixBits(5,[akLeft in Anchors,akTop in Anchors])
  PropsFixer.FixCmd(6)
  TSubFont(Font).FixSettingsIn(PropsFixer)
  V00002 := FirstItem
  while V00002<>NIL do
    PropsFixer.FixCmd(7)
    TItem(V00002).FixSettingsIn(PropsFixer)
    V00002 := NextItem(V00002)
  PropsFixer.FixTerm
procedure FixSettings(s: TControl)
  with TBox(s) do
    PropsFixer.InitFixProps
    FixSettingsIn(PropsFixer)
    PropsFixer.DoneFixProps(FxProps,FzProps)
function NewSettingsIn(PropsFixer: TWForm): L
  var Cmd: NN
  var V00003: TItem
  BeforeFix
  V00003 := FirstItem
  Result := False
  while PropsFixer.GetCmdLops(Cmd) do
    case Cmd of
      1:
        if Name<>PropsFixer.AsSLops then
          Result := True
          Break
      2:
        if Width<>PropsFixer.AsNNLops then
          Result := True
          Break
      3:
        if Visible<>PropsFixer.AsLLops then
          Result := True
          Break
      4:
        if Align<>Main.TAlign(PropsFixer.AsnLops) then
          Result := True
          Break
      5:
        if AnchorsNewSettings(PropsFixer) then
          Result := True
          Break
      6:
        if TSubFont(Font).NewSettingsIn(PropsFixer) then
          Result := True
          Break
      7:
        if TItem(V00003).NewSettingsIn(PropsFixer) then
          Result := True
          Break
        V00003 := NextItem(V00003)
function NewSettings(s: TControl): L
  with TBox(s) do
    PropsFixer.InitCheckProps(FxProps,FzProps)
    Result := NewSettingsIn(PropsFixer)
    PropsFixer.DoneCheckProps
procedure TransSettsLoop(PropsFixer: TWForm)
  var Cmd: NN
  var V00004: TItem
  var V00005: S
  V00004 := FirstItem
  while PropsFixer.GetCmdLops(Cmd) do
    case Cmd of
      1:
        PropsFixer.AsSLops
        PropsFixer.OutTransS('Name',Name)
      2:
        if Width<>PropsFixer.AsNNLops then
          PropsFixer.OutTransNN('Width',Width)
      3:
        if Visible<>PropsFixer.AsLLops then
          PropsFixer.OutTransL('Visible',Visible)
      4:
        if Align<>Main.TAlign(PropsFixer.AsnLops) then
          case Align of
            alNone:
              PropsFixer.OutTransName('Align','alNone')
            alTop:
              PropsFixer.OutTransName('Align','alTop')
            alClient:
              PropsFixer.OutTransName('Align','alClient')
      5:
        if AnchorsNewSettings(PropsFixer) then
          V00005 := '['
          if akLeft in Anchors then
            if V00005<>'[' then
              V00005 := V00005+','
            V00005 := V00005+'akLeft'
          if akTop in Anchors then
            if V00005<>'[' then
              V00005 := V00005+','
            V00005 := V00005+'akTop'
          V00005 := V00005+']'
          PropsFixer.OutTransName('Anchors',V00005)
      6:
        TSubFont(Font).TransSettsIn(PropsFixer,'Font')
      7:
        TItem(V00004).TransSettsIn(PropsFixer,'Items')
        V00004 := NextItem(V00004)
procedure TransSettsIn(PropsFixer: TWForm; V00006: S)
  var V00007: NN
  V00007 := PropsFixer.FlpPtr
  if NewSettingsIn(PropsFixer) then
    PropsFixer.FlpPtr := V00007
    PropsFixer.OutTrans('+ '+V00006+'<TBox>;')
    PropsFixer.OutIncTrans(1)
    TransSettsLoop(PropsFixer)
    PropsFixer.OutTrans('\;')
    PropsFixer.OutIncTrans(-1)
procedure TransSetts(s: TControl)
  with TBox(s) do
    if NewSettings(s) then
      PropsFixer.OutTrans('+ '+Name+'<TBox>;')
      PropsFixer.OutIncTrans(1)
      PropsFixer.InitCheckProps(FxProps,FzProps)
      TransSettsLoop(PropsFixer)
      PropsFixer.DoneCheckProps
      PropsFixer.OutTrans('\;')
      PropsFixer.OutIncTrans(-1)
procedure ForwSettsIn(ev: PQYAVCL)
  var V00008: PQYPVCL
  var V00009: PQYMVS
  var V00010: PQYMVS
  var V00011: TItem
  var V00012: PQYPVCL
  V00008 := ev^.fir
  while V00008<>NIL do
    if V00008^.yvx then
      if CmpQY(V00008^.puc^.nam,'NAME') and (V00008^.puc^.fbt=fbtLStr) then
        Name := LPSS(V00008^.vax)
      else
        if CmpQY(V00008^.puc^.nam,'WIDTH') and (V00008^.puc^.fbt=fbtLint) then
          Width := PNN(V00008^.vax)
        else
          if CmpQY(V00008^.puc^.nam,'VISIBLE') and (V00008^.puc^.fbt=fbtBool) then
            Visible := PLO(V00008^.vax)
          else
            if CmpQY(V00008^.puc^.nam,'ALIGN') and (V00008^.puc^.fbt=fbtNums) then
              Align := Main.TAlign(PNZ(V00008^.vax))
            else
              if CmpQY(V00008^.puc^.nam,'ANCHORS') and (V00008^.puc^.fbt=fbtBits) then
                Anchors := []
                if PABZ(V00008^.vax,0,0) then
                  Include(Anchors,akLeft)
                if PABZ(V00008^.vax,0,1) then
                  Include(Anchors,akTop)
              else
                if CmpQY(V00008^.puc^.nam,'FONT') and (V00008^.puc^.fbt=fbtObjc) then
                  Move(PNN(V00008^.vax)^,V00009,SizeOf(Pointer))
                  TSubFont(Font).ForwSettsIn(V00009^.dat)
                else
                  if CmpQY(V00008^.puc^.nam,'ITEMS') and (V00008^.puc^.fbt=fbtObjc) then
                    Move(PNN(V00008^.vax)^,V00010,SizeOf(Pointer))
                    while V00010<>NIL do
                      V00011 := NIL
                      V00012 := PQYAVCL(V00010^.dat)^.fir
                      if (V00012<>NIL) and V00012^.yvx and CmpQY(V00012^.puc^.nam,'NAME') and (V00012^.puc^.fbt=fbtLStr) then
                        V00011 := ItemByName(LPSS(V00012^.vax))
                      if V00011<>NIL then
                        TItem(V00011).ForwSettsIn(V00010^.dat)
                      V00010 := V00010^.prv
    V00008 := V00008^.nxt
procedure ForwSetts(s: TControl; w: PQYWOS)
  with TBox(s) do
    if (w^.vis.dat<>NIL) and (w^.vis.dat^.typ=mvcAVCL) then
      ForwSettsIn(w^.vis.dat)
class procedure RegClassQYFRE(f: PQYFRE; b: L)
  var V00013: PVCPBE
  var V00014: PQYCLP
  if b then
    V00013 := AddVCPBE(f,'TBOX')
    if V00013<>NIL then
      TBoxPVCPBE := V00013
      V00014 := AddPropVCPBE(V00013,'Name',fbtLStr,1)
      NamPropVCPBE(V00013,V00014)
      V00014 := AddPropVCPBE(V00013,'Width',fbtLint,2)
      V00014 := AddPropVCPBE(V00013,'Visible',fbtBool,3)
      V00014 := AddPropVCPBE(V00013,'Align',fbtNums,4)
      AddEnumVCPBE(f,V00014,'TAlign',['alNone','alTop','alClient'])
      V00014 := AddPropVCPBE(V00013,'Anchors',fbtBits,5)
      AddEnumVCPBE(f,V00014,'TAnchorKind',['akLeft','akTop'])
      V00014 := AddPropVCPBE(V00013,'Font',fbtObjc,6)
      TSubFont.RegClassQYFRE(f,b)
      V00014 := AddPropVCPBE(V00013,'Items',fbtObjc,7)
      TItem.RegClassQYFRE(f,b)
      LstPropVCPBE(V00014,TItemPVCPBE)
      V00014 := AddPropVCPBE(V00013,'Hint',fbtLStr,8)
property PropsFixer
section 6
procedure ForAnchors(s: TControl)
  with TBox(s) do
    if FAnchorsLoaded then
      Anchors := FAnchorsLoad
      Inner.ForAnchors(Inner)
property Name
property Width
property Visible
property Align
property Anchors
property Font
property Items
property Hint
property Secret
)");
  const Lines lines = Split(diag);
  EXPECT_TRUE(lines.log.empty());
  // Names are listed in upper case in the order the generated text first uses them. A routine
  // called many times, such as GETCMDLOPS, is reported once.
  EXPECT_EQ(lines.bound,
            (std::vector<std::string>{"INITLOADPROPS", "DONELOADPROPS", "GETCMDLOPS", "ASSLOPS", "ASNNLOPS", "ASLLOPS",
                                      "ASNLOPS", "FLPPTR", "FIXS", "FIXNN", "FIXL", "FIXN", "FIXBITS", "FIXCMD",
                                      "FIXTERM", "INITFIXPROPS", "DONEFIXPROPS", "INITCHECKPROPS", "DONECHECKPROPS",
                                      "OUTTRANSS", "OUTTRANSNN", "OUTTRANSL", "OUTTRANSNAME", "OUTTRANS", "OUTINCTRANS"}));
  EXPECT_TRUE(InSet(s.box->kste, typFPS));
  // the registration's variable stands before the class, every member is compiled-marked
  ASSERT_EQ(s.box->prvO->typ, oprDEC);
  // The fatal check before this line is needed: the cast treats the preceding node as a
  // declaration, which is valid only if its type is oprDEC.
  EXPECT_EQ(PView(As<QYDEC>(s.box->prvO)->nam), "TBoxPVCPBE");
  for (const QYOPR* n = s.box->fir; n; n = n->nxtO)
    if (n->typ == oprPRO) {
      EXPECT_TRUE(InSet(n->ste, oprCMP)) << PView(As<QYPRO>(const_cast<QYOPR*>(n))->nam);
    }
  // The variable is registered in the module's name table and the method in the class's own; both
  // are looked up in upper case.
  EXPECT_EQ(k.m->nms->GetName("TBOXPVCPBE")->typ, PNMT_Var);
  EXPECT_EQ(s.box->nms->GetName("LOADPROPSIN")->typ, PNMT_Proc);
  // a class compiled again gets nothing twice
  const std::string once = Body(s.box);
  ProtocolTYP(k.m, s.box);
  EXPECT_EQ(Body(s.box), once);
}

TEST(WyxProtocol, TypeAliasesAndListsWithoutIdentification) {
  TWyxDiag diag;
  TProtClass k;
  // Makes a named type declaration. A nonzero fbt gives it a built-in type; otherwise it refers to
  // the given entry. With neither, the caller must fill in anm afterwards, as is done for TRing
  // and TProcAlias.
  auto alias = [&](std::string_view name, std::uint8_t fbt, QYNME* to) {
    auto* d = As<QYDEC>(AddDEC(k.m, nullptr, false));
    d->nam = BslStr(k.m, name);
    d->fbt = fbt;
    d->anm = to;
    d->abt = to ? static_cast<QYOPR*>(to->adx) : nullptr;
    RegNameIn(k.m, k.m->nms, name.data(), TProtClass::Len(name), d, PNMT_TypeQ);
    return k.Type(name);
  };
  QYNME* size = alias("TSize", 0, alias("TInner", fbtLint, nullptr));
  QYNME* mode = alias("TMode", 0, k.Enum("TModes", {"mA", "mB", "mC"}));
  QYNME* ring = alias("TRing", 0, nullptr);
  // An alias can refer to itself only after its entry exists, hence the second step. The walk
  // would stay on TRing for ever; the count of names ends it and gives the same warning as a chain
  // that is too long.
  As<QYDEC>(static_cast<QYOPR*>(ring->adx))->anm = ring;
  QYNME* proc = alias("TProcAlias", 0, nullptr);
  auto* method = AddOPR(k.m, oprPRO, &k.m->fir, false, &k.m->lst);
  RegNameIn(k.m, k.m->nms, "Meth", 4, method, PNMT_Proc);
  // This alias leads to a method entry. Numbering follows it to the end, finds no usable type
  // there and refuses the property with a message of its own.
  As<QYDEC>(static_cast<QYOPR*>(proc->adx))->anm = k.Type("Meth");
  QYTYP* item = k.Class("TRow", nullptr);
  Incl(item->kste, typLPS);
  QYTYP* c = k.Class("TGrid", nullptr);
  k.Section(c, 3);
  k.Prop(c, "PropsFixer", "TWForm", 0, nullptr, 0);
  k.Prop(c, "Width", "TSize", 0, size);
  k.Prop(c, "Mode", "TMode", 0, mode);
  k.Prop(c, "Loop", "TRing", 0, ring);
  k.Prop(c, "Act", "TProcAlias", 0, proc);
  // The list has a lookup method, but TRow declares no identification property, so there is no
  // name to look a row up by. That conflict is what the PrlFrw warning reports.
  k.Prop(c, "Rows", "TRow", 0, k.Type("TRow"), 1u << pccPSH | 1u << pccLST)->mrn = BslStr(k.m, "RowByName");
  diag.Clear();
  ProtocolTYP(k.m, c);
  // Loop and Act are refused before an entry is made, so Rows follows Mode directly as 3. The
  // aliases resolve to their final types: TSize to the integer code 7, TMode to the enumeration
  // code 29.
  EXPECT_EQ(Chain(c), (std::vector<std::string>{"1 Width:7/4", "2 Mode:29/1", "3 Rows:33/4"}));
  EXPECT_EQ(Split(diag).log,
            (std::vector<std::string>{
                "Warning * PulshTYP. [Loop] PNMT_TypeQ цепочка типов длиннее 100 или без декларации"_w,
                "Warning * PulshTYP. [Act] PNMT_TypeQ оконечная декларация - метод (не обрабатывается)"_w,
                "Warning * PrlFrw. [TGrid].[TRow] Нет id-свойства ..."_w}));
  // without an identification property the walk looks nothing up
  const std::string forw = ProtDump(TProtClass::Member(c, "ForwSettsIn"));
  EXPECT_EQ(forw.find("RowByName"), std::string::npos);
  // The conversion uses the alias TMode, the type the property was declared with, and not the
  // enumeration TModes behind it.
  EXPECT_NE(forw.find("Mode := Main.TMode(PNZ("), std::string::npos);
}

// Gives the method names in body order, for tests where the set and place of generated methods
// matter but not their text.
std::vector<std::string> Methods(QYTYP* t) {
  std::vector<std::string> out;
  for (QYOPR* n = t->fir; n; n = n->nxtO)
    if (n->typ == oprPRO) out.emplace_back(PView(As<QYPRO>(n)->nam));
  return out;
}

TEST(WyxProtocol, DevelopmentBuildInlineControlsAndMissingSections) {
  TWyxDiag diag;
  // The development flag adds SetPropertyValue and AddPropertyList, which the sample class, built
  // without it, does not get.
  TProtClass k(1u << fprDvFrm);
  QYNME* style = k.Enum("TBoxStyle", {"bsFlat", "bsRaised"});
  QYNME* bars = k.Enum("TScrollBars", {"ssNone", "ssBoth"});
  QYNME* anchors = k.Enum("TAnchorKind", {"akLeft", "akTop"}, "TAnchors");
  QYTYP* a = k.Class("TInline", nullptr);
  Incl(a->kste, typLPS);
  k.Section(a, 4);
  k.Prop(a, "PropsLoader", "TWForm", 0, nullptr, 0);
  k.Prop(a, "PropsFixer", "TWForm", 0, nullptr, 1u << pccNTS);
  // This field is what brings the early exits into TransSetts and NewSettings below; the sample
  // class has no such field and no such exits.
  k.Prop(a, "FInline", "L", fbtBool, nullptr, 0);
  k.Section(a, 6);
  k.Prop(a, "Name", "S", fbtLStr, nullptr, 1u << pccPSH | 1u << pccNAM);
  k.Prop(a, "Color", "TColor", fbtLint);
  k.Prop(a, "Style", "TBoxStyle", 0, style);
  k.Prop(a, "ScrollBars", "TScrollBars", 0, bars);
  k.Prop(a, "Anchors", "TAnchors", 0, anchors);
  k.Prop(a, "Hint", "S", fbtLStr, nullptr, 1u << pccPSH | 1u << pccNTS);
  // Tag is numbered 7 like any other published property; pccNOB affects only the two methods that
  // work with properties by name.
  k.Prop(a, "Tag", "NN", fbtLint, nullptr, 1u << pccPSH | 1u << pccNOB);
  // no private or protected section: no anchor fields and no settings members
  QYTYP* b = k.Class("TBare", nullptr);
  Incl(b->kste, typLPS);
  k.Prop(b, "PropsLoader", "TWForm", 0, nullptr, 0);
  k.Prop(b, "PropsFixer", "TWForm", 0, nullptr, 0);
  k.Prop(b, "Anchors", "TAnchors", 0, anchors);
  // the fixer's stub only: the In methods, ForwSettsIn and the registration
  QYTYP* c = k.Class("TStub", nullptr);
  // The stub is added as a plain method, not as a property, and must be registered in the class's
  // name table as well as put in its body.
  QYOPR* stub = AddOPR(k.m, oprPRO, &c->fir, false, &c->lst);
  As<QYPRO>(stub)->nam = BslStr(k.m, "PropsFixerStub");
  stub->own = c;
  RegNameIn(k.m, c->nms, "PropsFixerStub", 14, stub, PNMT_Proc);
  k.Prop(c, "Width", "NN", fbtLint);
  diag.Clear();
  for (QYTYP* t : {a, b, c}) ProtocolTYP(k.m, t);
  // the fixer left out of settings writes no block lines, only the indent
  EXPECT_EQ(ProtDump(TProtClass::Member(a, "TransSetts")), R"(procedure TransSetts(s: TControl)
  with TInline(s) do
    if FInline then
      Exit
    if NewSettings(s) then
      PropsFixer.OutIncTrans(1)
      PropsFixer.InitCheckProps(FxProps,FzProps)
      TransSettsLoop(PropsFixer)
      PropsFixer.DoneCheckProps
      PropsFixer.OutIncTrans(-1)
)");
  EXPECT_EQ(ProtDump(TProtClass::Member(a, "NewSettings")), R"(function NewSettings(s: TControl): L
  with TInline(s) do
    if FInline then
      Result := False
      Exit
    PropsFixer.InitCheckProps(FxProps,FzProps)
    Result := NewSettingsIn(PropsFixer)
    PropsFixer.DoneCheckProps
)");
  // a Style enumeration converts by its bare name, others by the module's; Tag
  // (no object browser) is not set or listed by name; Hint is in the settings
  const std::string in = ProtDump(TProtClass::Member(a, "LoadPropsIn"));
  EXPECT_NE(in.find("Style := TBoxStyle(PropsLoader.AsnLops)"), std::string::npos);
  EXPECT_NE(in.find("ScrollBars := Main.TScrollBars(PropsLoader.AsnLops)"), std::string::npos);
  EXPECT_NE(ProtDump(TProtClass::Member(a, "FixSettingsIn")).find("PropsFixer.FixS(6,Hint)"), std::string::npos);
  // Property names are compared in upper case, values of enumerations as they are spelled. A
  // number is assigned only if Val reports no error, so bad text leaves Color unchanged. A set is
  // one letter per element: 'TF' gives akLeft without akTop.
  EXPECT_EQ(ProtDump(TProtClass::Member(a, "SetPropertyValue")), R"(procedure SetPropertyValue(p: S; v: S)
  var V00006: NN
  var V00007: NN
  if p='NAME' then
    Name := v
  else
    if p='COLOR' then
      Val(v,V00006,V00007)
      if V00007=0 then
        Color := V00006
    else
      if p='STYLE' then
        if v='bsFlat' then
          Style := bsFlat
        if v='bsRaised' then
          Style := bsRaised
      else
        if p='SCROLLBARS' then
          if v='ssNone' then
            ScrollBars := Main.ssNone
          if v='ssBoth' then
            ScrollBars := Main.ssBoth
        else
          if p='ANCHORS' then
            Anchors := []
            if v[1]='T' then
              Include(Anchors,akLeft)
            if v[2]='T' then
              Include(Anchors,akTop)
          else
            if p='HINT' then
              Hint := v
)");
  // Enumerations pass the current ordinal followed by the element names, so an editor can offer
  // the choices. Only the identification property Name has False as its last argument.
  EXPECT_EQ(ProtDump(TProtClass::Member(a, "AddPropertyList")), R"(procedure AddPropertyList(x: TObject)
  TPropEditor(x).AddProp('Name',Name,fbtLStr,'S',NIL,False)
  TPropEditor(x).AddProp('Color',ColorCapt(Color),fbtLint,'TColor',NIL,True)
  TPropEditor(x).AddProp('Style',BZStrInt(Byte(Style))+',bsFlat'+',bsRaised',fbtNums,'TBoxStyle',NIL,True)
  TPropEditor(x).AddProp('ScrollBars',BZStrInt(Byte(ScrollBars))+',ssNone'+',ssBoth',fbtNums,'TScrollBars',NIL,True)
  TPropEditor(x).AddProp('Anchors',BZStrBoolWYX(akLeft in Anchors)+BZStrBoolWYX(akTop in Anchors)+',akLeft'+',akTop',fbtBits,'TAnchors',NIL,True)
  TPropEditor(x).AddProp('Hint',Hint,fbtLStr,'S',NIL,True)
)");
  // without sections the anchors load directly and the settings members are not made
  EXPECT_EQ(Methods(b), (std::vector<std::string>{"SetPropertyValue", "AddPropertyList", "LoadProps", "LoadPropsIn"}));
  // The sample class collects loaded anchors in FAnchorsLoad and applies them later in ForAnchors.
  // TBare has no place for that field, so the loader writes to the property itself.
  EXPECT_NE(ProtDump(TProtClass::Member(b, "LoadPropsIn")).find("Include(Anchors,TAnchorKind(e))"), std::string::npos);
  EXPECT_FALSE(InSet(b->kste, typFPS));
  // The two boxes come from separate needs: the first from the fields for loading anchors, the
  // second from those for saved settings. TInline gets none, since its section 4 accepts the added
  // fields.
  EXPECT_EQ(diag.Boxes(),
            (std::vector<WyxBoxRec>{
                {WyxBox::Warn, "Нет подходящей секции (private или protected) для добавления Anchors"_w, "Main.TBare"},
                {WyxBox::Warn, "Нет подходящей секции (private или protected) для добавления полей"_w, "Main.TBare"}}));
  // The entry points that take a TControl are not made for the stub, and neither is a loader, as
  // the class has no PropsLoader. The generated methods are placed ahead of the stub.
  EXPECT_EQ(Methods(c), (std::vector<std::string>{"FixSettingsIn", "NewSettingsIn", "TransSettsLoop", "TransSettsIn",
                                                  "ForwSettsIn", "RegClassQYFRE", "PropsFixerStub"}));
  EXPECT_TRUE(Split(diag).log.empty());
}

// The type compiler reaches the protocol after the members: the published
// section decides which properties are numbered.
TEST(WyxProtocol, ReachedFromTheTypeCompiler) {
  TWyxDiag diag;
  TProtClass k;
  QYTYP* c = k.Class("TPanelX", nullptr);
  k.Section(c, 3);
  k.Prop(c, "PropsLoader", "TWForm", 0, nullptr, 0);
  // No property in this test is given pccPSH. Inner, in section 3, must stay unnumbered while
  // Caption and Height, in section 6, get 1 and 2, so the section alone decides.
  k.Prop(c, "Inner", "NN", fbtLint, nullptr, 0);
  k.Section(c, 6);
  k.Prop(c, "Caption", "S", fbtLStr, nullptr, 0);
  k.Prop(c, "Height", "NN", fbtLint, nullptr, 0);
  EXPECT_TRUE(TyprCmp(k.m, c));
  EXPECT_TRUE(InSet(c->kste, typLPS));
  EXPECT_EQ(Chain(c), (std::vector<std::string>{"1 Caption:18/4", "2 Height:7/4"}));
  // Only Cmd is declared: the counters and temporaries in the sample's loader belong to set and
  // list properties, and this class has neither.
  EXPECT_EQ(ProtDump(TProtClass::Member(c, "LoadPropsIn")), R"(procedure LoadPropsIn(PropsLoader: TWForm)
  var Cmd: NN
  while PropsLoader.GetCmdLops(Cmd) do
    case Cmd of
      1:
        Caption := PropsLoader.AsSLops
      2:
        Height := PropsLoader.AsNNLops
)");
  EXPECT_EQ(c->nms->GetName("LOADPROPS")->typ, PNMT_Proc);  // the reserved name now names the method
}

}  // namespace
