// The database server's wire protocol: numbers, enumerations and the frame header.
//
// Client and server both include this one header, so every command number,
// notice number and enumeration value that crosses the wire is fixed here and
// nowhere else. A frame is a 110-byte little-endian header (`RSVHDR`) followed
// by an optional payload; `RsvEncode` and `RsvDecode` turn the header into bytes
// and back. Which slots a command uses is written beside each command number
// below; RSVHDR names each slot by what it holds for those commands.
#pragma once

#include <cstddef>
#include <cstdint>

#include "foundation/shortstr.h"

// Size of the frame header on the wire.
inline constexpr std::size_t kRsvHdrSize = 110;
// Longest text the header's text slot carries; longer texts are cut.
inline constexpr std::size_t kRsvTextMax = 64;

// Error codes of the wire layer (the operating system's numbers for the same faults).
inline constexpr std::int32_t errRsvNoServer = 2;       // the exchange failed; the server does not work
inline constexpr std::int32_t errRsvBadData = 13;       // malformed bytes from the peer
inline constexpr std::int32_t errRsvBadParameter = 87;  // an argument the wire cannot carry

// Commands the client writes on the main channel (request slots / reply slots).
enum RSVCMD : std::int32_t {
  rcmAnswerDiscon = 1,    // answer to notice 2; header otherwise zero; no reply
  rcmDisconnect = 2,      // no reply on the main channel; the server answers with notice 2
  rcmCloseTab = 4,        // +4 table / +4 (0 = closed)
  rcmCountTab = 5,        // +4 table / +74 record count
  rcmReadTab = 6,         // +4 table, +74 record size, +78 record number / record bytes then int32 error, no header
  rcmAddRecTab = 8,       // +4 table, +74 record size, then the record / +78 result, +98
  rcmConnToDB = 9,        // +74 length, comma text / +4 database handle, +74 kod, +98
  rcmDisConnDB = 12,      // +4 database / +4 (0 = closed), +98
  rcmOpenTableName = 17,  // +74 length, comma text with FisaText / +4 table, +74 record size, +98
  rcmOpenCursor = 19,     // +74 length, comma text with SELECT and FisaText / +4 cursor, +98
  rcmCloseCursor = 22,    // +74 cursor / +4 result (0 = closed), +98
  rcmFetchCursor = 25,    // +86 cursor, +78 MFETCH, +90 n, +74 z / header and z bytes
  rcmCountCursor = 26,    // +86 cursor / +4 record count, +98
  rcmBeginTransaction = 35,     // +4 database, +74 yA, +78 hw / +90 id, else +4 widened
  rcmCommitTransaction = 36,    // +4 database, +74 low id, +90 id, +78 hw / +4 result, +98
  rcmRollbackTransaction = 37,  // as 36
  rcmExecuteSQL = 42,     // +4 database, +74 low id, +90 id, +82 SQL length, +78 hw, SQL / +4, +86 rows, +98
  rcmSetTransaction = 43, // +4 database, +74 APL, +78 DPL, +82 low id, +90 id, +86 hw / +4, +98
  rcmSaveCursor = 46,     // +86 cursor, +78 CUTYS, +74 key length, +82 record length, +90 record number,
                          //   then key and record / +4, +98, +74 record number, then the record
  rcmPosKeyCursor = 47,   // +86 cursor, +90 key / +4 record number, +98
  rcmSearchOrderCursor = 49,  // +86 cursor, +8 text (code page 866), +74 CSEACURORD / +4, +74 n, +98
  rcmParamsCursor = 58,   // +86 cursor, +74 length, parameter text / +4, +98
  rcmLastInsertKey = 65,  // +4 database, +74 low id, +90 id, +78 hw / +90 key, +98
  rcmRentgenCursor = 73,  // +4 cursor / +98
  rcmFisaCursor = 77,     // +74 cursor / +74 length, then FisaText
  rcmAddBlockTab = 79,    // +4 table, +74 record size, +78 plain length, +86 block length, Huffman block / +78, +98
  rcmFrameCursor = 81,    // +86 cursor, +78 FCUROL, +82 qur, +74 qup, +73 FRACUC, +90 n, +94 z or za, +4 fu
                          //   / +4, +98, +74, +82 zr, +94 zk, +90 n; +78 low byte set: +86 bytes of Huffman block
  rcmReadKyBlob = 85,     // +86 cursor, +8 field name, +90 key / +78 result, +74 size, then the blob, +98
  rcmUpdateKyBlob = 86,   // +86 cursor, +8 field name, +90 key, +82 size, then the blob / +4, +98
  rcmRegister = 93,       // +8 version text or "CompVirsion" / +4 registration id (0 = refused)
  rcmOpenReadChannel = 94,  // on the read channel: +4 registration id, +8 computer name / one header
  rcmClientLife = 102,    // life signal; no reply
};

// Notices the server writes on the read channel.
enum RSVNTF : std::int32_t {
  rntStopRequest = 1,     // +74 FLCOB close flags, +78 pause
  rntDisconnect = 2,      // the client answers with command 1
  rntCursorChanged = 50,  // +4 server cursor, +78 CSMKLI (low byte), +86 record number
  rntCheckDB = 56,        // +78 CDBCHECK (low byte), +4 percent, +8 table name
  rntTextMessage = 89,    // +4 message id, +8 text
  rntAplMessage = 90,     // +4 command, +74 and +78 parameters, +8 text
};

// The text sent at registration instead of the version when a client asks not to be checked.
inline constexpr const char* kRsvNoVersion = "CompVirsion";

// How a fetch positions the cursor (+78 of command 25); `n` is the jump of fetRel.
enum MFETCH : std::int32_t { fetFirst = 0, fetLast = 1, fetRel = 2 };

// Frame operations of command 81 (+78).
enum FCUROL : std::int32_t {
  frmcInit = 0, frmcDone = 1, frmcFill = 2, frmcInor = 3, frmcData = 4, frmcKern = 5,
  frmcHead = 6, frmcMove = 7, frmcFram = 8, frmcFrRs = 9, frmcFrRC = 10, frmcFrdd = 15,
};

// A frame block: this head {qnt, dfu, krz, ron}, then the data rows and the
// kern rows, two halves that are equal when both sides' layouts agree.
inline constexpr std::int32_t kFrameHead = 16;

// Frame positioning of command 81 (+73).
enum FRACUC : std::uint8_t {
  frcuNIL = 0, frcuTOP = 1, frcuBOT = 2, frcuARD = 3, frcuARU = 4, frcuPGD = 5, frcuPGU = 6,
  frcuCLR = 7, frcuETL = 8, frcuCPY = 9,
};

// Kind of a cursor save (+78 of command 46).
enum CUTYS : std::int32_t { cutNEW = 0, cutUPD = 1 };

// Search mode of command 49 (+74).
enum CSEACURORD : std::int32_t { seacTopAll = 0, seacTopMax = 1 };

// Change kind of notice 50 (+78, low byte).
enum CSMKLI : std::uint8_t { csmChange = 0, csmNumRec = 1, csmReConn = 2 };

// Database-check state of notice 56 (+78, low byte).
enum CDBCHECK : std::uint8_t { cdckNIL = 0, cdckBegin = 1, cdckTable = 2, cdckEnd = 3, cdckError = 4 };

// Close flags of notice 1 (+74), as bit numbers of the set FLCOB.
enum FLCOS : std::int32_t { flcSimple = 0, flcDelCon = 1, flcCloServ = 2 };

// Transaction attributes of command 43 (+74 and +78), as bit numbers of the set BARTRA.
enum ATRTRA : std::int32_t {
  ataLockingTables = 0, ataDebOutLocksOnEnd = 1, ataNotLockOnRead = 2, ataUpdateOnEnd = 3,
  ataNoReplic = 22,
};

// A set of enumeration values as it travels: bit n stands for value n.
using BARTRA = std::uint32_t;
using FLCOB = std::uint32_t;  // A set of bits numbered by an enumeration, as it travels.
constexpr std::uint32_t SetBit(std::int32_t e) { return std::uint32_t{1} << e; }

// The frame header, unpacked: the fixed 110-byte header of every request, reply
// and notice, as RsvDecode reads it and RsvEncode writes it. The four int32
// slots at +74..+86 are named by their offsets because each command gives them
// a meaning of its own; handlers reach them through the named accessors below,
// which say what a slot holds for the commands that use it. The raw names are
// for code about the layout itself (encoding, round trips).
struct RSVHDR {
  std::int32_t cmd = 0;   // +0 command or notice
  std::int32_t hnd = 0;   // +4 handle in requests, main result in replies
  ShortStr txt;           // +8 text slot, at most 64 bytes on the wire
  std::uint8_t enm = 0;   // +73 small enumeration (frame requests)
  std::int32_t a74 = 0;   // +74
  std::int32_t a78 = 0;   // +78
  std::int32_t a82 = 0;   // +82
  std::int32_t a86 = 0;   // +86
  std::int64_t key = 0;   // +90 key, transaction id or record number
  std::int32_t err = 0;   // +98 error code of a reply

  // +74. Length of what follows the header: the text of 9, 17, 19 and 58, the
  // data of 25 and of the replies to 77, 81 and 85 (the blob).
  std::int32_t& Length() { return a74; }
  std::int32_t Length() const { return a74; }
  // +74. Record size of 6, 8 and 79, and of the reply to 17.
  std::int32_t& RecSize() { return a74; }
  std::int32_t RecSize() const { return a74; }
  // +74. Record count of the replies to 5 and 49.
  std::int32_t& Count() { return a74; }
  std::int32_t Count() const { return a74; }
  // +74. The reply to 9: the connection's kind code, `kod`.
  std::int32_t& Kod() { return a74; }
  std::int32_t Kod() const { return a74; }
  // +74. The cursor of 22 and 77, their only argument.
  std::int32_t& CursorArg() { return a74; }
  std::int32_t CursorArg() const { return a74; }
  // +74. Low 32 bits of the transaction id of 36, 37, 42 and 65 (the whole id is at +90).
  std::int32_t& LowTrans() { return a74; }
  std::int32_t LowTrans() const { return a74; }
  // +74. 35: 1 begins a transaction of its own even when the window has one.
  std::int32_t& Anew() { return a74; }
  std::int32_t Anew() const { return a74; }
  // +74. Key length of 46; the key comes before the record.
  std::int32_t& KeyLength() { return a74; }
  std::int32_t KeyLength() const { return a74; }
  // +74. The reply to 46: the number of the record saved.
  std::int32_t& SavedRecNo() { return a74; }
  std::int32_t SavedRecNo() const { return a74; }
  // +74. Search mode of 49 (CSEACURORD).
  std::int32_t& SearchMode() { return a74; }
  std::int32_t SearchMode() const { return a74; }
  // +74. 81: row access of the frame, `qup` (rows are reached one by one at 1).
  std::int32_t& RowAccess() { return a74; }
  std::int32_t RowAccess() const { return a74; }
  // +74. 43: the attributes to set (BARTRA).
  std::int32_t& Apl() { return a74; }
  std::int32_t Apl() const { return a74; }
  // +74. Notice 1: the close flags (FLCOB).
  std::int32_t& CloseFlags() { return a74; }
  std::int32_t CloseFlags() const { return a74; }
  // +74. Notice 90: the first parameter.
  std::int32_t& Param1() { return a74; }
  std::int32_t Param1() const { return a74; }

  // +78. Record number of 6.
  std::int32_t& RecNo() { return a78; }
  std::int32_t RecNo() const { return a78; }
  // +78. Result of the replies to 8, 79 and 85 (read with Flag).
  std::int32_t& Ok() { return a78; }
  std::int32_t Ok() const { return a78; }
  // +78. The reply to 81: a coded block of BlockLength bytes follows (read with Flag).
  std::int32_t& HasBlock() { return a78; }
  std::int32_t HasBlock() const { return a78; }
  // +78. The client's window of 35, 36, 37, 42 and 65, `hw`.
  std::int32_t& Window() { return a78; }
  std::int32_t Window() const { return a78; }
  // +78. How 25 moves the cursor (MFETCH).
  std::int32_t& FetchMode() { return a78; }
  std::int32_t FetchMode() const { return a78; }
  // +78. Kind of a save of 46 (CUTYS).
  std::int32_t& SaveKind() { return a78; }
  std::int32_t SaveKind() const { return a78; }
  // +78. Length of the block of 79 before coding.
  std::int32_t& PlainLength() { return a78; }
  std::int32_t PlainLength() const { return a78; }
  // +78. Frame operation of 81 (FCUROL).
  std::int32_t& FrameOp() { return a78; }
  std::int32_t FrameOp() const { return a78; }
  // +78. 43: the attributes to drop (BARTRA).
  std::int32_t& Dpl() { return a78; }
  std::int32_t Dpl() const { return a78; }
  // +78. Notice 1: the pause before the server stops.
  std::int32_t& Pause() { return a78; }
  std::int32_t Pause() const { return a78; }
  // +78. Notice 50: the change kind, low byte (CSMKLI).
  std::int32_t& ChangeKind() { return a78; }
  std::int32_t ChangeKind() const { return a78; }
  // +78. Notice 56: the check state, low byte (CDBCHECK).
  std::int32_t& CheckState() { return a78; }
  std::int32_t CheckState() const { return a78; }
  // +78. Notice 90: the second parameter.
  std::int32_t& Param2() { return a78; }
  std::int32_t Param2() const { return a78; }

  // +82. Length of the data of 42 (SQL text), 46 (the record, after the key) and 86 (the blob).
  std::int32_t& DataLength() { return a82; }
  std::int32_t DataLength() const { return a82; }
  // +82. 43: low 32 bits of the transaction id.
  std::int32_t& AttrLowTrans() { return a82; }
  std::int32_t AttrLowTrans() const { return a82; }
  // +82. Rows of the frame of 81, `qur`.
  std::int32_t& FrameRows() { return a82; }
  std::int32_t FrameRows() const { return a82; }
  // +82. The reply to 81: the data size of a row, `zr`.
  std::int32_t& RowSize() { return a82; }
  std::int32_t RowSize() const { return a82; }

  // +86. The cursor of 25, 26, 46, 47, 49, 58, 81, 85 and 86.
  std::int32_t& Cursor() { return a86; }
  std::int32_t Cursor() const { return a86; }
  // +86. The reply to 42: rows the statement changed.
  std::int32_t& Affected() { return a86; }
  std::int32_t Affected() const { return a86; }
  // +86. Length of the coded block of 79 and of the reply to 81.
  std::int32_t& BlockLength() { return a86; }
  std::int32_t BlockLength() const { return a86; }
  // +86. 43: the client's window.
  std::int32_t& AttrWindow() { return a86; }
  std::int32_t AttrWindow() const { return a86; }
  // +86. Notice 50: the number of the record that changed.
  std::int32_t& ChangedRecNo() { return a86; }
  std::int32_t ChangedRecNo() const { return a86; }

  // A Boolean result is the low byte of its slot.
  static bool Flag(std::int32_t slot) { return (slot & 0xFF) != 0; }
  // 81 uses +90 as two int32 values: the row (`n`) at +90 and a size at +94:
  // the request's state length (frmcFrRs) or block size, the reply's key size `zk`.
  std::int32_t FrameRow() const { return static_cast<std::int32_t>(static_cast<std::uint64_t>(key)); }
  std::int32_t FrameSize() const { return static_cast<std::int32_t>(static_cast<std::uint64_t>(key) >> 32); }
  void SetFrame(std::int32_t row, std::int32_t size) {
    key = static_cast<std::int64_t>(static_cast<std::uint64_t>(static_cast<std::uint32_t>(row)) |
                                    static_cast<std::uint64_t>(static_cast<std::uint32_t>(size)) << 32);
  }
};

// Writes the header into exactly kRsvHdrSize bytes; the text is cut to 64 bytes
// and the reserved bytes are zero.
void RsvEncode(const RSVHDR& h, unsigned char* out);

// Reads a header from `n` bytes. Fails with errRsvBadData when fewer than
// kRsvHdrSize bytes are given or the text slot's length byte exceeds 64.
bool RsvDecode(const unsigned char* p, std::size_t n, RSVHDR& h, std::int32_t& err);
