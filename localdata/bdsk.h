// The data handle BDSK, its state record JXDAT, the option sets of the record
// layer and the process-wide list of open handles.
//
// The caller owns the BDSK; its state lives in a JXDAT on the handle heap from
// InitJesBDSK to FreeJesBDSK. Every open handle is registered in the one
// TBdskList from opening to closing, inside the section "ThesUBINA", so that a
// server notice about a cursor finds the handles bound to it:
//
//   BDSK dat;  InitJesBDSK(dat);  GetBufBDSK(dat);
//   EnterUbina(); BdskList()->Adb(dat); LeaveUbina();
//   ... BdskList()->RegenDataVoskoCur(cursor) on a notice ...
//   EnterUbina(); BdskList()->Deb(dat); LeaveUbina();  FreeBufBDSK(dat);  FreeJesBDSK(dat);
//
// A handle belongs to the thread that opened it (thix): the refresh walks act
// only on the calling thread's handles and log the others. What a refresh asks
// of the server (reloading a cursor's count, the cursor inspection request) and
// what the browse contexts correct are seams that the record-access and
// database-client layers fill; an empty seam does nothing.
#pragma once

#include <cstdint>
#include <string>

#include "foundation/dates.h"
#include "dbclient/srckind.h"
#include "foundation/fisa.h"
#include "foundation/files.h"
#include "foundation/strings.h"
#include "foundation/xlist.h"
#include "localdata/typedfile.h"

// Open options of the local-table layer (bit numbers) and their 16-bit set.
enum OPEL : std::uint8_t {
  opelCloseData, opelCopyEMS, opelCloseEMS, opelOneRecord, opelCreateTmp, opelNoErrMess, opelLock,
  opelNotAllFields, opelChiper
};
using SOPEL = std::uint16_t;
// Open options of a data handle and their one-byte set.
enum DOPEL : std::uint8_t {
  doplNoErrMess, doplLock, doplNyrCurAdd, doplNoCounter, doplNotOpen, doplNotAllFields, doplChiper,
  doplNoSeekOne
};
using DSOPEL = std::uint8_t;
// Server-source options and their one-byte set.
enum CUNyr : std::uint8_t {
  cnyrInsertToAdd, cnyrRemoteTemp, cnyrSelfUpdate, cnyrSelectSource, cnyrSelSrcAdd, cnyrNotUpdCnt,
  cnyrNoCounter, cnyrNoSeekOne
};
using BUNyr = std::uint8_t;
enum CCONS : std::uint8_t { ccnNIL, ccnSERVER, ccnKLIENT };

template <class E, class S> constexpr bool InSet(S set, E member) { return (set >> member) & 1; }
template <class E, class S> constexpr void Include(S& set, E member) {
  set = static_cast<S>(set | (1u << member));
}

// Adds to s the open options that correspond to members of d.
void DsopelToSopel(SOPEL& s, DSOPEL d);

// Flags of a block-table file's header (bit numbers) and their set; only
// hdsChip, a scrambled table, has a meaning, the others are kept as read.
enum BZHDSF : std::uint8_t {
  hdsChip, BZHDSF002, BZHDSF003, BZHDSF004, BZHDSF005, BZHDSF006, BZHDSF007, BZHDSF008
};
using BZHSSF = std::uint8_t;

// The 16-byte header of a block-table file, as it lies on disk.
struct BZHDSK {
  std::int32_t rq = 0;
  std::uint16_t rz = 0;
  BZDATEL dtt;
  std::uint8_t hor = 0, mnn = 0, ver = 0;
  BZHSSF xfs = 0;
  std::uint16_t rez = 0;
};
static_assert(sizeof(BZHDSK) == 16);

class TObjeList;
class THDList;
struct MESHE;
class TFCums;
struct JXFRM;
struct FRUHA;
struct BDSK;
inline constexpr std::uint32_t kGeneralAlloc = 0xFFFFFFFF;  // hima: the general allocator

// The state record of a handle. Fields described as kept by the local-table,
// record-frame or swap layers are theirs; this unit only reserves them.
struct JXDAT {
  FHANDLE fiws = kBadHandle;
  std::int32_t fider = 0;
  pstrng fiwa = nullptr;
  std::uint32_t hima = 0;
  std::uint8_t* dbuf = nullptr;
  std::int32_t zbuf = 0;
  std::uint16_t pbuf = 0;
  std::uint8_t* bfcp = nullptr;
  std::uint16_t rz = 0, ro = 0;
  std::int32_t zblk = 0, rblk = 0, tblk = 0;
  bool yW = false, yWLock = false;
  std::uint8_t fnag = 0, flagLock = 0, flext = 0, flextLock = 0;
  BDSK* predok = nullptr;
  void* potomo = nullptr;
  bool yMes = false, yMesLock = false;
  TFileVar fEMS;
  bool yEF = false, yEO = false, yEOLock = false;
  std::int32_t qbks = 0, qEMS = 0;
  THDList* brem = nullptr;  // the blocks of the memory-swap mode, made with every block table
  bool yOner = false, yOnerLock = false;
  void* gad = nullptr;
  BZInifType Ity = nullptr;
  BZSTRUPAR xruz;
  void* glisbl = nullptr;
  BZTIMEL tmopen;
  BZHDSK desk;
  std::uint16_t reopmem = 0;
  SOPEL reoplck = 0;
  bool yNewRq = false, yMED = false, yRplc = false, yErrMeop = false, ySeex = false, yTransact = false,
       egm = false;
  BZCLSDBF tpd = cldBLK;
  void* stox = nullptr;
  std::int32_t brux = 0, crux = 0, trux = 0;
  std::string nrux;
  std::int32_t crex = 0;
  BUNyr bmsa = 0;
  MESHE* shed = nullptr;
  std::int32_t arex = 0, erex = 0;
  std::int64_t lokx = 0;
  const FISA* fids = nullptr;
  const FISA* fiTs = nullptr;
  DSOPEL sopx = 0;
  bool ucus = false;
  std::int32_t qNotOpen = 0;
  std::int32_t thix = 0;
  // Frame and scan state of the record-frame layer.
  FRUHA* hFrame = nullptr;
  std::int32_t eFrame = 0, iFrame = 0, TopNMS = 0, BotNMS = 0;
  bool RevNMS = false, xFrame = false;
  void* axFrame = nullptr;
  std::int32_t zxFrame = 0;
  void* kFrame = nullptr;
  std::int32_t zFrame = 0;
  bool fram = false;
  std::uint32_t* crcFrame = nullptr;
  void* vir = nullptr;
  CCONS TypConn = ccnNIL;
  void* CanConn = nullptr;
  std::int32_t TagConn = 0;
  bool NoOnSrv = false;
  std::uint8_t* bmaBuf = nullptr;
  std::int32_t bmaZbf = 0, bmaQrc = 0;
  std::uint32_t RandSignalNyr = 0;
  JXFRM* CuFrameNoNyr = nullptr;
};

// The caller's handle.
struct BDSK {
  std::int32_t rq = 0;
  std::int32_t ntek = 0;
  JXDAT* jes = nullptr;
  std::int32_t crex = 0;
};

// The link to a cursor's kernel layout, attached by AttachMESHE (strufram.h).
struct MESHE {
  TObjeList* shef = nullptr;
  TObjeList* liph = nullptr;
  TObjeList* kinl = nullptr;
  std::uint8_t* orec = nullptr;
  std::int32_t zrec = 0;
  std::uint8_t* orfm = nullptr;
  TFCums* likr = nullptr;  // conversion map between the kernel and the record layout (owned)
  std::string snkr;
  BZInifType itkr = nullptr;
  std::int32_t krsz = 0;
  std::int32_t PosSave = -1;
  void* daxa = nullptr;  // the frame row last handed out (converted with a map); not owned
  TXList* SaySch = nullptr;
  std::int32_t keycursofs = 0, keycurssiz = 0, keykernofs = 0, keykernsiz = 0;
};
// Releases what the record owns and the record; shed becomes null.
void FreeMESHE(JXDAT& jes);

// Live state records now and at most.
std::int32_t JesCount();
std::int32_t JesCountMax();

// Takes, clears and counts the state record; stops the process with 20059 when
// no block can be had.
void InitJesBDSK(BDSK& dat);
void FreeJesBDSK(BDSK& dat);
void GetBufBDSK(BDSK& dat);
void FreeBufBDSK(BDSK& dat);

// What a refresh needs of the layers above; filled by them.
struct BdskSeams {
  void (*UpdCountUbnNyr)(BDSK& dat) = nullptr;                 // reload rq of a server handle
  void (*CorrTfp)(std::int32_t cursor, std::int32_t dr) = nullptr;  // browse contexts on the cursor
  void (*ZuvRentgen)(std::int32_t cursor) = nullptr;           // cursor inspection request
};
void SetBdskSeams(const BdskSeams& seams);

class TBdskList : public TXList {
 public:
  void* Adb(BDSK& dat);
  void Deb(BDSK& dat);
  static void SendApplNyr(BDSK& dat);
  static void Reg(BDSK& dat);
  bool RegenDataVoskoCur(std::int32_t h);
  bool RegenPosVoskoCur(std::int32_t h, std::int32_t dr, bool yR);
};

// The one list; made on first use, kept for the program.
TBdskList* BdskList();

void EnterUbina();
void LeaveUbina();

// "[" thread id "] " text, appended to \Vontel\Zuv\SYS\messweb.txt.
void LogMessWeb(const std::string& text);
inline constexpr char kMessWebLog[] = "\\Vontel\\Zuv\\SYS\\messweb.txt";
