// Canonical dump of syntax trees and value lists (see treedump.h).
#include "script/core/testkit/treedump.h"

#include <string_view>

#include "script/core/nodes.h"
#include "script/core/pastext.h"

namespace {

// Renders a module's tree, or a single node, as indented text. Node writes one line with kind,
// flags, body and values, then hands its children to List, which calls Node for each sibling one
// level deeper. Values appear as kind names through Vels or as source text through WyxVELs, and
// everything is appended to the one string the caller passes down.
constexpr const char* kKindNames[kOprKinds] = {
    "SMP", "SEC", "PRO", "PRT", "FOR", "IFU", "CAS", "CSA", "ENU", "WTH", "TYP", "MOV",
    "DEC", "JMP", "BRK", "DIR", "K16", "OPN", "POC", "REF", "OPX", "CNL", "MAC"};

// An entry's position is its bit in ste: a value of 5 has bits 0 and 2 set and prints as
// [NIL,ZVZ].
constexpr const char* kFlagNames[] = {"NIL", "HID", "ZVZ", "PBL", "FRS", "LST", "CMP", "PRR", "FTY",
                                      "ELS", "CMW", "TRW", "KOF", "BOM", "LSO", "CAN", "STP", "SIP"};

// Indexed by the element's typ, so the order must follow those constants; a typ past the end
// prints as its number.
constexpr const char* kVelNames[] = {
    "NIL", "NAM", "STR", "STA", "CNN", "CNH", "CRD", "CRE", "BLT", "BLF", "ADD", "SUB", "MUL", "DIV",
    "DCC", "MOD", "AND", "ORR", "XOR", "NOT", "SHL", "SHR", "EQU", "NEQ", "MEN", "BOL", "MNQ", "BLQ",
    "PNT", "FLD", "ZAP", "OPC", "CPC", "OPQ", "CPQ", "DTP", "DSL", "NOA", "WIN", "WIS", "WAS", "INH",
    "CAS", "RAI", "CON", "133", "QRT", "140", "VOS", "DTX", "146", "STF", "SKP", "ODT", "DTZ", "CRL",
    "BAP", "MOV", "FIS", "NOP", "KWC", "EQUE", "NEQE", "STRA", "STRP", "PHPC", "ANDD", "ADDE", "PERC"};

// Bytes outside 0x20..0x7E, the backslash and (in quotes) '"' as \xHH.
void Escaped(std::string& out, std::string_view s, bool quotes) {
  static constexpr char kHex[] = "0123456789ABCDEF";
  for (char c : s) {
    // Unsigned, so that a byte such as 0x92 is not negative and its high half, 9, is a valid index
    // into kHex.
    const auto b = static_cast<unsigned char>(c);
    if (b >= 0x20 && b < 0x7F && !(quotes && c == '"') && c != '\\') {
      out += c;
    } else {
      out += "\\x";
      out += kHex[b >> 4];
      out += kHex[b & 15];
    }
  }
}

void Quoted(std::string& out, std::string_view s) {
  out += '"';
  Escaped(out, s, true);
  out += '"';
}

// Siblings are parted by spaces and a sub-list follows in parentheses: an ADD without text over
// two CNN elements prints as ADD(CNN"1" CNN"2").
void Vels(std::string& out, const QYVEL* e) {
  for (bool first = true; e; e = e->nxt, first = false) {
    if (!first) out += ' ';
    out += e->typ < std::size(kVelNames) ? kVelNames[e->typ] : std::to_string(e->typ);
    if (e->txt) Quoted(out, VText(e));
    if (e->tst) out += "#" + std::to_string(e->tst);
    if (e->bot) {
      out += '(';
      Vels(out, e->bot);
      out += ')';
    }
  }
}

void List(std::string& out, const QYOPR* n, int depth, VelPrint style);

void Node(std::string& out, const QYOPR* n, int depth, VelPrint style) {
  out.append(static_cast<std::size_t>(depth) * 2, ' ');
  out += n->typ >= 0 && n->typ < kOprKinds ? kKindNames[n->typ] : std::to_string(n->typ);
  std::string flags;
  // Bits beyond the name table are left out of the dump.
  for (unsigned b = 0; b < std::size(kFlagNames); ++b)
    if ((n->ste >> b) & 1u) flags += (flags.empty() ? "" : ",") + std::string(kFlagNames[b]);
  if (!flags.empty()) out += "[" + flags + "]";
  if (n->bod) {
    out += ' ';
    Quoted(out, std::string_view(n->bod, static_cast<std::size_t>(n->szo)));
  }
  if (n->cel) {
    out += ": ";
    if (style == VelPrint::Kinds) Vels(out, n->cel);
    else Escaped(out, WyxVELs(n->cel), false);
  }
  out += '\n';
  QYOPR **fir, **lst;
  auto* owner = const_cast<QYOPR*>(n);
  if (ChildAnchors(owner, true, fir, lst)) List(out, *fir, depth + 1, style);
  // The test of *fir keeps an empty second list from printing a bare else line.
  if ((n->typ == oprIFU || n->typ == oprWTH) && ChildAnchors(owner, false, fir, lst) && *fir) {
    out.append(static_cast<std::size_t>(depth) * 2, ' ');
    out += "else\n";
    List(out, *fir, depth + 1, style);
  }
}

void List(std::string& out, const QYOPR* n, int depth, VelPrint style) {
  for (; n; n = n->nxtO) Node(out, n, depth, style);
}

}  // namespace

// Starts from the top-level list alone; the channel list at fch is not printed.
std::string DumpTree(const QYFRE* m, VelPrint style) {
  std::string out;
  List(out, m->fir, 0, style);
  return out;
}

// Siblings of the node are not followed, and its indentation starts at zero whatever its real
// depth.
std::string DumpNode(const QYOPR* node, VelPrint style) {
  std::string out;
  Node(out, node, 0, style);
  return out;
}

std::string WyxVELs(const QYVEL* list) {
  std::string out;
  // The module is taken from the first element, so an empty list must be caught first and gives an
  // empty string.
  if (list) VelToPas(list->ufr, list, false, out, 1u << ptoWYX);
  return out;
}

std::string DumpVELs(const QYVEL* list) {
  std::string out;
  Vels(out, list);
  return out;
}
