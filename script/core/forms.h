// Visual-element kinds and the records that describe windows: the settings of a
// form and its with-blocks (live: every settings load makes them), and the form
// generation records of the project mode (control descriptors, per-control
// system records, interface info of declarations, menus).
//
// All records come zeroed from the module's node pool unless said otherwise.
// Long captions are module texts (QYLTX, set with SetLTX) that go with the
// module, so a record never owns a heap string. Defaults of each settings kind
// are constants:
//
//   auto* e = NewFosExt(m);  AddFormTrn(e, trnType);  ...  FreeFosExt(e);
#pragma once

#include <cstdint>
#include <string_view>

#include "script/core/nodes.h"

struct TQYAVCL;
struct QYCLD;

// A long text of a pool record: bytes in the module's node pool.
struct QYLTX {
  const char* txt;
  std::int32_t len;
};
inline std::string_view LView(const QYLTX& t) { return {t.txt, static_cast<std::size_t>(t.len)}; }
// Copies the text into the module (at most kNodePayload bytes are kept).
void SetLTX(QYFRE* m, QYLTX& field, std::string_view text);

// Control kinds of generated forms.
enum TEVCL : std::uint8_t {
  TVFINAVCL, TVFINTEdit, TVFINTDateEdit, TVFINTProgressBar, TVFINTTimer, TVFINTButton, TVFINTComboBox,
  TVFINTRadioGroup, TVFINTCheckBox, TVFINTGuider, TVFINTGrid, TVFINTCheckListBox, TVFINTTabSheet,
  TVFINTPageControl, TVFINTBevel, TVFINTMemo, TVFINTText
};
// The class name of a control kind 1..16; "" otherwise.
std::string_view TevclClass(int kind);

enum QYMVC : std::uint8_t {
  mvcNULL, mvcAVCL, mvcForm, mvcFont, mvcComm, mvcEdit, mvcMemo, mvcGuid, mvcButt, mvcGrid, mvcGrcl,
  mvcBevl, mvcChkb, mvcLChk, mvcCmbx, mvcPags, mvcTbsh, mvcComt
};
std::string MvcText(int kind);
std::string VctText(int kind);

// Settings head.
struct QYMVS {
  void* dat;
  std::int32_t daz;
  std::uint8_t typ;
  QYMVS* prv;
  bool fva;
  QYMVS* nxt;
  std::int32_t oic;
};

struct QYFTR {
  QYFTR *prv, *nxt;
  QYOPR* typ;
};

// Form-settings extension of a typFOS type.
struct QYFOS {
  QYMVS fvi;
  QYVEL* fve;
  PSTR fan;
  QYNME* fam;
  QYFTR *ftf, *ftl;
  std::uint8_t fcm;
  QYOPR* fcu;
};

// Record extension of other types.
struct QYREX {
  QYOPR *gdf, *gdl;  // generated declarations
  TQYNam* nms;
  void *wd1, *wd2, *wd3, *wd4;
  QYOPR* sqp;  // the generated procedure that registers the record's SQL tables
  // The structure generators' results: the descriptor declaration (ff S), the
  // co-structure (its name, descriptor and used modules; its fields are gdf..gdl
  // with their names in nms) and the procedure extractKern S.
  QYOPR* ffd;
  PSTR csn;
  QYOPR* cfd;
  QYUML csu;
  QYOPR* xkp;
};

struct QYCTB;
struct TVFIN;
struct QYSYC;
struct TVMEN;

struct QYFCP {
  std::uint8_t fcf;
  QYOPR* fct;
  QYCTB* fcc;
  PSTR fcd;
  QYOPR *fcn, *fcx, *fci, *fcr;
  PSTR fco;
  QYOPR* fcs;
  void *fsf, *fsl;
  TVMEN* fmr;
  QYOPR *fmp, *fcw, *fck, *fcb, *fcq, *fcz;
};

struct QYCTB {
  QYSYC *ctf, *ctl;
  std::int32_t un1;
  PSTR ctp;
  QYNME* ctn;
  TVFIN *cdf, *cdl;
  TQYAVCL* cta;
  std::uint8_t ctg;
};

enum QYWOSC : std::uint8_t { wosDOPL, wosNPR, wosSEC, wosTEH };
struct TQYPVCL;
struct QYWOS {
  QYMVS vis;
  QYVEL* vio;
  QYOPR* opr;
  QYVEL* von;
  std::int32_t nin, thn;
  QYOPR* owt;
  QYWOS *prv, *nxt;  // the blocks of the same name in the type, in text order
  QYWOS* rot;        // the first of them
  TQYPVCL* lnk;      // the object value it was last linked into, nil for none
  PSTR nam, prn;
  QYNME* pre;
  QYOPR* cvl;
  QYWOS* kom;
  bool ykm;
  QYWOS* fnt;
  bool yfn;
  QYSYC* syc;
  bool ypr;
  std::uint32_t ste;
  QYOPR* crd;
  QYVEL* sof;
};

enum QYCOMC : std::uint8_t { commCAP, commLEF, commTOP, commWID, commHIG, commUVS };
struct TQYComm {
  QYLTX cap;
  std::int32_t lef, top, wid, hig;
  bool uvs;
  std::uint32_t ste;
  std::uint8_t ves[24];
};
struct TQYAset {
  std::int32_t lef, top, wid, hig, tbo;
  bool tbs, uvs, edt, ycl;
  std::int32_t col;
};
struct TQYEdit {
  TQYAset hdr;
  QYLTX cap;
  std::uint8_t bst[32];  // short string of up to 31 characters
  bool bvl;
  std::int32_t lda, ldc;
  bool pgs, tmr, cal;
  PSTR bmp;
  std::int32_t ngy;
  bool psw;
  std::int32_t tmi;
};
enum QYBUC : std::uint8_t { bucNIL, bucYES, bucNOU };
struct TQYButt {
  TQYAset hdr;
  QYLTX cap;
  std::int32_t num;
  PSTR bmp;
  std::uint8_t buc;
  bool def;
};
struct TQYGrcl {
  TQYGrcl *prv, *nxt;
  PSTR fld, cap;
  bool vis;
  std::int32_t ord, wdt, lda, ldc, aop;
};
struct TQYGrid {
  TQYAset hdr;
  QYLTX cap;
  std::int32_t rpw, qfl;
  TQYGrcl *fir, *lst;
  bool ycl;
  std::int32_t qft;
  bool yft;
  QYWOS *ttlB, *smpB, *smpC;
  bool stb;
};
struct TQYChkb {
  TQYAset hdr;
  QYLTX cap;
};
enum QYFRMC : std::uint8_t {
  formSCW, formSCH, formCWD, formCHG, formLEF, formTOP, formWID, formHIG, formCOL, formAUZ, formCAP
};
struct TQYForm {
  std::int32_t scw, sch, lef, top, wid, hig, cwd, chg, col;
  bool auz;
  QYLTX cap;
  std::uint32_t ste;
  std::uint8_t ves[44];
  bool stb;
};

// A combo box, radio group, memo and static text (mvcCmbx, mvcMemo, mvcComt)
// keep their settings in a TQYChkb. A check list box adds its column count; a
// bevel and a page control have the common part only; a tab sheet adds its
// caption and its place among the pages (hdr.uvs hides its tab).
struct TQYLChk {
  TQYAset hdr;
  QYLTX cap;
  std::int32_t clm;
};
struct TQYBevl {
  TQYAset hdr;
};
using TQYPags = TQYBevl;
struct TQYTbsh {
  TQYAset hdr;
  QYLTX cap;
  std::int32_t pgi;
};
// The common part of a control's settings record; nil for kinds without one.
const TQYAset* AsetQYWOS(const QYWOS* obj);

// The default settings of each kind.
extern const TQYComm kDefComm;
extern const TQYAset kDefAset;
extern const TQYEdit kDefEdit;
extern const TQYButt kDefButt;
extern const TQYGrcl kDefGrcl;
extern const TQYGrid kDefGrid;
extern const TQYChkb kDefChkb;
extern const TQYForm kDefForm;

struct QYDEI;
enum QYVFC : std::uint8_t { noVisible, noShift };
struct TVFIN {
  TVFIN *nxt, *prv;
  std::uint32_t ste;
  std::int32_t siz;
  PSTR nam;
  PSTR typ;
  QYOPR* tyc;
  std::uint8_t tpy;
  QYDEI* par;
  PSTR psn, nas;
  QYOPR* tfl;
  TVFIN* tvp;
  PSTR pav;
  TVFIN* pax;
  bool ncr;
  std::int32_t wrd[3];  // further words of the larger kinds (6, 7, 10, 11)
  QYOPR* enu;           // kinds 6, 7 and 11: the enumeration node of the field, nil for none
};

struct QYSYP {
  QYSYP *prv, *nxt;
  void* eyf;
  QYOPR* opn;
};
enum QYSYCB : std::uint8_t {
  sycNIL, sycCLN, sycLWV, sycSHE, sycGRD, sycAFO, sycNPR, sycNoINS, sycNoINA, sycNoUPD, sycNoDEL
};
// What a bevel encloses (QYSYC.syv), found when its form module is written:
// the members (from the module pool), whether no visible control of its frame
// lies outside it, their count, whether it is only a frame around one control,
// and the container class when it holds a group (nil otherwise).
struct QYSYM {
  QYSYM* nxt;
  QYSYC* syc;
};
struct QYSYV {
  QYSYM* fir;
  bool all;
  std::int32_t cnt;
  bool one;
  PSTR cls;
};

struct QYSYC {
  QYSYC *prv, *nxt;
  std::uint32_t ste;
  void* syc;
  TVFIN* vin;
  void* tvp;
  PSTR nda;
  QYOPR *pco, *evk, *kph;
  QYVEL* kpd;
  QYOPR *inp, *iip, *inx, *ioh;
  QYVEL* iod;
  QYOPR *oup, *ouh;
  QYSYP* rsl;
  QYOPR* rct;
  void* aph;
  QYOPR* fkh;
  QYLTX prf;
  QYOPR *crk, *crh, *rcu, *rck;
  PSTR wex, wep;
  QYNME* axf;
  void* syv;
  bool cre;
  QYSYP* syp;
  PSTR epw;
  void* eyc;
  PSTR efi;
  void* dvpdda;
  QYWOS* vix;
  bool ymx, hiv;
};

enum QYLIC : std::uint8_t { lidALI, lidKYY };
struct QYLID {
  QYLID *nxt, *prv;
  std::uint32_t ste;
  PSTR sru;
  QYOPR* srh;
  PSTR ali;
  void* hil;
};
enum QYDEIC : std::uint8_t { deiCAS, deiPRB, deiTMR, deiNOF };
struct QYDEI {
  QYOPR* decl;
  PSTR ncl;
  QYOPR* dca;
  PSTR dcl;
  QYOPR* dhi;
  PSTR fom;
  std::uint32_t sti;
  PSTR srn;
  std::uint8_t vct;
  QYLID* lid;
  TVFIN* tvf;
  std::int32_t lts, dcs;
  QYVEL* fod;
};

struct TVMEN {
  TVMEN *prv, *nxt;
  TVMEN *fir, *lst;
  PSTR nam, cap;
  QYOPR* csa;
  QYVEL* cek;
  bool yvi;
  QYOPR* dci;
};

// Descriptor of size bytes (at least sizeof(TVFIN)) appended to the list.
TVFIN* NewTVFIN(QYFRE* m, TVFIN*& fir, TVFIN*& lst, int kind, QYDEI* info, std::int32_t size);
TVFIN* NewTVFINTEdit(QYFRE* m, TVFIN*& fir, TVFIN*& lst, QYDEI* info);
TVFIN* NewTVFINTDateEdit(QYFRE* m, TVFIN*& fir, TVFIN*& lst, QYDEI* info);
TVFIN* NewTVFINTCheckBox(QYFRE* m, TVFIN*& fir, TVFIN*& lst, QYDEI* info);
TVFIN* NewTVFINTGuider(QYFRE* m, TVFIN*& fir, TVFIN*& lst, QYDEI* info);
TVFIN* NewTVFINTComboBox(QYFRE* m, TVFIN*& fir, TVFIN*& lst, QYDEI* info);
TVFIN* NewTVFINTRadioGroup(QYFRE* m, TVFIN*& fir, TVFIN*& lst, QYDEI* info);
TVFIN* NewTVFINTCheckListBox(QYFRE* m, TVFIN*& fir, TVFIN*& lst, QYDEI* info);
TVFIN* NewTVFINTGrid(QYFRE* m, TVFIN*& fir, TVFIN*& lst, QYDEI* info);
// Kind 0: the class of the class type held by holder (a declaration's abt).
TVFIN* NewTVFINAVCL(QYFRE* m, TVFIN*& fir, TVFIN*& lst, QYOPR* classType, QYDEI* info);

QYSYC* AddQYSYC(QYFRE* m, QYSYC*& fir, QYSYC*& lst, TVFIN* descriptor);
QYWOS* NewQYWOS(QYFRE* m, QYOPR* with);
// The first block of the object's name (rot, or the walk where none is set).
QYWOS* RootWOS(QYWOS* obj);
TQYGrcl* AddGrcl(TQYGrid* grid);
QYDEI* NewDEI(QYOPR* decl);
QYLID* NewLIDDEC(QYOPR* decl);
QYLID* AddLID(QYFRE* m, QYLID* item);
void SetRobDEC(QYOPR* decl, void* address, std::int32_t kind);
TVMEN* NewMEN(QYFRE* m);
TVMEN* AddMEN(QYFRE* m, TVMEN* parent);
QYFOS* NewFosExt(QYFRE* m);
QYREX* NewRecExt(QYFRE* m);
QYFTR* AddFormTrn(QYFOS* ext, QYOPR* transaction);
void LinkSubTYP(QYOPR* classType, QYOPR* subType);

void FreeQYWOS(QYWOS* obj);
void FreeQYGrid(TQYGrid* grid);
void FreeFosExt(QYFOS* ext);
// Releases what a record extension owns: its generated declarations and table.
void FreeRecExt(QYREX* ext);
