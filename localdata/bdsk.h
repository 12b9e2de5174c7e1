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
using SOPEL = std::uint16_t;  // A set of OPEL bits.
// Open options of a data handle and their one-byte set.
enum DOPEL : std::uint8_t {
  doplNoErrMess, doplLock, doplNyrCurAdd, doplNoCounter, doplNotOpen, doplNotAllFields, doplChiper,
  doplNoSeekOne
};
using DSOPEL = std::uint8_t;  // A set of DOPEL bits.
// Server-source options and their one-byte set.
enum CUNyr : std::uint8_t {
  cnyrInsertToAdd, cnyrRemoteTemp, cnyrSelfUpdate, cnyrSelectSource, cnyrSelSrcAdd, cnyrNotUpdCnt,
  cnyrNoCounter, cnyrNoSeekOne
};
using BUNyr = std::uint8_t;  // A set of CUNyr bits.
// Whether a handle is on the server side or the client side of a connection.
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
using BZHSSF = std::uint8_t;  // A set of BZHDSF bits.

// The 16-byte header of a block-table file, as it lies on disk.
struct BZHDSK {
  std::int32_t rq = 0;  // number of records
  std::uint16_t rz = 0;  // record size in bytes
  BZDATEL dtt;  // date of the last header rewrite
  std::uint8_t hor = 0, mnn = 0, ver = 0;  // hour and minute of that rewrite; version byte, 0
  BZHSSF xfs = 0;  // flags (BZHDSF); hdsChip marks a scrambled table
  std::uint16_t rez = 0;  // reserved, 0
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
  FHANDLE fiws = kBadHandle;  // handle of the open table file (local kinds)
  // last-write date and time of that file in DOS packed form, read when it is opened; -1 when
  // unreadable
  std::int32_t fider = 0;
  pstrng fiwa = nullptr;  // file name; an empty heap string after allocation
  // the spill file of a memory-only table under a name of its own: a file with no name in any
  // folder, held open while the table lives; fiwa is then its handle's name (FHandleName)
  FHANDLE spill = kBadHandle;
  // private heap of the record buffers (the data heap); all bits set means the general allocator
  std::uint32_t hima = 0;
  // block buffer; for a server handle the buffer into which the current record is fetched
  std::uint8_t* dbuf = nullptr;
  std::int32_t zbuf = 0;  // size of the block buffer in bytes
  std::uint16_t pbuf = 0;  // position of the current record inside dbuf (0 for server handles)
  std::uint8_t* bfcp = nullptr;  // second buffer of scrambled block tables
  std::uint16_t rz = 0, ro = 0;  // record size in bytes
  // block size in bytes: records per block × record size + 1
  std::int32_t zblk = 0, rblk = 0, tblk = 0;
  // the handle writes: the block in the buffer is written back whenever another block is loaded and
  // when the handle closes (set when the store is created)
  bool yW = false, yWLock = false;
  // 1 the table file is open; 2 the file is opened for each block exchange and closed after it; 3
  // the block system is set up; 4 memory-only table (no file until it spills); 6 cleared when the
  // store is set up; 8 the table file exists
  std::uint8_t fnag = 0, flagLock = 0, flext = 0, flextLock = 0;
  // parent handle of a filter table: each record of the filter table holds the parent's record
  // number (32-bit at record offset 1) and reading follows it into the parent; the emulated frame
  // then takes its row size from the parent's record structure
  BDSK* predok = nullptr;
  void* potomo = nullptr;  // child link of the local-table layer
  bool yMes = false, yMesLock = false;  // memory-swap state; stays false in this system
  TFileVar fEMS;  // the swap file of the memory-swap mode
  bool yEF = false, yEO = false, yEOLock = false;  // swap-file state; stays false in this system
  std::int32_t qbks = 0, qEMS = 0;  // number of blocks of the table
  THDList* brem = nullptr;  // the blocks of the memory-swap mode, made with every block table
  bool yOner = false, yOnerLock = false;  // one-record state; never set true in this system
  void* gad = nullptr;  // index descriptor of a dBASE table; nil for every handle the system opens
  // procedure that describes the record structure when the store was opened from one; nil when
  // opened from a FISA
  BZInifType Ity = nullptr;
  BZSTRUPAR xruz;  // structure parameters (record size, key, name)
  void* glisbl = nullptr;  // the element of TBdskList that holds this handle
  BZTIMEL tmopen;  // local time at which the handle was registered
  BZHDSK desk;  // header of the table file
  std::uint16_t reopmem = 0;  // block size in kilobytes, remembered for reopening
  // options remembered for reopening (empty when created; with opelLock the file is unlocked when
  // the handle closes)
  SOPEL reoplck = 0;
  // another process changed the record count (set by the file-lock routine when it rereads the
  // header)
  bool yNewRq = false, yMED = false, yRplc = false, yErrMeop = false, ySeex = false, yTransact = false,
       egm = false;
  BZCLSDBF tpd = cldBLK;  // source kind
  void* stox = nullptr;  // record-view descriptor; nil for every handle the system opens
  std::int32_t brux = 0, crux = 0, trux = 0;  // database handle of the access service
  std::string nrux;  // the SELECT text (beginning with "?") or the table name
  std::int32_t crex = 0;  // error code of the last call of the access service on this handle
  BUNyr bmsa = 0;  // server-source options
  MESHE* shed = nullptr;  // link to the kernel layout of the cursor; nil unless a MESHE was attached
  // record number returned by the last cursor insert; -1 before a plain append, -2 before an insert
  // into a SELECT handle
  std::int32_t arex = 0, erex = 0;
  std::int64_t lokx = 0;  // kept in the record; no routine uses it
  const FISA* fids = nullptr;  // record structure of the source (the server's structure of a cursor)
  const FISA* fiTs = nullptr;  // record structure the store was opened with
  DSOPEL sopx = 0;  // options of the open
  bool ucus = false;  // kept in the record; no routine uses it
  std::int32_t qNotOpen = 0;  // number of further users that share the open handle
  std::int32_t thix = 0;  // id of the thread that opened the cursor
  // Frame and scan state of the record-frame layer.
  FRUHA* hFrame = nullptr;
  std::int32_t eFrame = 0, iFrame = 0, TopNMS = 0, BotNMS = 0;  // frame and scan state
  bool RevNMS = false, xFrame = false;  // frame and scan state
  void* axFrame = nullptr;  // frame and scan state
  std::int32_t zxFrame = 0;  // frame and scan state
  void* kFrame = nullptr;  // frame and scan state
  std::int32_t zFrame = 0;  // frame and scan state
  bool fram = false;  // frame and scan state
  std::uint32_t* crcFrame = nullptr;  // frame and scan state
  void* vir = nullptr;  // kept in the record; no routine uses it
  // connection kind; with ccnKLIENT the positioning routine of the local-table layer does nothing
  CCONS TypConn = ccnNIL;
  void* CanConn = nullptr;  // connection object; no record routine uses it
  std::int32_t TagConn = 0;  // connection tag; no record routine uses it
  bool NoOnSrv = false;  // when set, a refresh notice does not reload the record count
  std::uint8_t* bmaBuf = nullptr;  // buffer of a batched append
  std::int32_t bmaZbf = 0, bmaQrc = 0;  // its size in bytes
  // event handle signalled after each refresh of the handle; 0 means none
  std::uint32_t RandSignalNyr = 0;
  JXFRM* CuFrameNoNyr = nullptr;  // emulated frame of a cldBLK handle
};

// The caller's handle on a source of records (block table, dBASE file, server
// cursor or table), which every routine of the record layer takes; the open
// routines (OpenUbnNyr, SelectUbnNyr, ...) give it its state record JXDAT.
struct BDSK {
  // number of records of the source (for a server cursor: the count the server reports, or 1/0 when
  // counting is switched off)
  std::int32_t rq = 0;
  // current record number, 1-based; -2 at the start of a sequential scan of a local table
  std::int32_t ntek = 0;
  JXDAT* jes = nullptr;  // the handle's state record; nil while the handle is closed
  std::int32_t crex = 0;  // error code of the last failed open or frame load, for the caller to show
};

// The link to a cursor's kernel layout, attached by AttachMESHE (strufram.h).
struct MESHE {
  TObjeList* shef = nullptr;  // three object trees of the kernel layout
  TObjeList* liph = nullptr;  // the second of them
  TObjeList* kinl = nullptr;  // the third of them
  std::uint8_t* orec = nullptr;  // record buffer in the kernel layout
  std::int32_t zrec = 0;  // its size
  std::uint8_t* orfm = nullptr;  // the row converted to the record layout
  TFCums* likr = nullptr;  // conversion map between the kernel and the record layout (owned)
  std::string snkr;  // name of the kernel structure
  BZInifType itkr = nullptr;  // its structure procedure
  std::int32_t krsz = 0;  // kernel record size
  std::int32_t PosSave = -1;  // the frame row whose converted copy is held; -1 for none
  void* daxa = nullptr;  // the frame row last handed out (converted with a map); not owned
  TXList* SaySch = nullptr;  // kept in the record; nothing reads it
  // offset and size of the key in the cursor's and in the kernel layout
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

// The data handles open in the process.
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
