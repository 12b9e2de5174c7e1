// turvsqld's readers of a client's request, as a session meets them: the frame
// header, then by command the comma texts of commands 9, 17 and 19 with their
// record structures and SELECT texts, and the parameter text of command 58.
// An input is a whole request: 110 header bytes, then the payload. A header
// must read back the same after writing it again, and a comma text the reader
// took and the builder accepts must read back the same.
// fuzz-deps: server
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "dbclient/wire/commatext.h"
#include "dbclient/wire/fidoma.h"
#include "dbclient/wire/fisatext.h"
#include "dbclient/wire/protocol.h"
#include "server/dialect.h"
#include "server/record.h"

namespace {

bool SameHeader(const RSVHDR& a, const RSVHDR& b) {
  return a.cmd == b.cmd && a.hnd == b.hnd && a.txt.view() == b.txt.view() && a.enm == b.enm && a.a74 == b.a74 &&
         a.a78 == b.a78 && a.a82 == b.a82 && a.a86 == b.a86 && a.key == b.key && a.err == b.err;
}

// The structure part as the session reads it.
void ReadStructure(const std::string& part) {
  FISA fi;
  std::string message;
  if (FisaFromText("v1," + part, fi, message)) FisaFitsRecord(fi);
  FreeFisaDomains(fi);
}

void ReadSelect(std::string_view sel) {
  TSqlText t;
  std::int32_t err = 0;
  if (TranslateSql(sel, t, err) && t.markers > kMaxMarkers) __builtin_trap();
}

void Connect(std::string_view text) {
  ConnItems c, again;
  std::int32_t err = 0;
  std::string out;
  if (!ParseConnText(text, c, err) || !BuildConnText(c, out, err)) return;
  if (!ParseConnText(out, again, err) || again.yNU != c.yNU || again.hp != c.hp || again.name != c.name ||
      again.usr != c.usr || again.psw != c.psw)
    __builtin_trap();
}

void Open(std::string_view text, bool cursor) {
  OpenItems o, again;
  std::int32_t err = 0;
  if (!(cursor ? ParseOpenCursorText(text, o, err) : ParseOpenTableText(text, o, err))) return;
  ReadStructure(o.structure);
  if (cursor) ReadSelect(o.sel);
  std::string out;
  if (!(cursor ? BuildOpenCursorText(o, out, err) : BuildOpenTableText(o, out, err))) return;
  if (!(cursor ? ParseOpenCursorText(out, again, err) : ParseOpenTableText(out, again, err)) || again.hdb != o.hdb ||
      again.name != o.name || again.sel != o.sel || again.hw != o.hw || again.structure != o.structure)
    __builtin_trap();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  RSVHDR rq, again;
  std::int32_t err = 0;
  if (!RsvDecode(data, size, rq, err)) return 0;
  unsigned char bytes[kRsvHdrSize];
  RsvEncode(rq, bytes);
  if (!RsvDecode(bytes, sizeof bytes, again, err) || !SameHeader(rq, again)) __builtin_trap();
  const std::string_view payload(reinterpret_cast<const char*>(data) + kRsvHdrSize, size - kRsvHdrSize);
  std::vector<TSqlValue> values;
  switch (rq.cmd) {
    case rcmConnToDB: Connect(payload); break;
    case rcmOpenTableName: Open(payload, false); break;
    case rcmOpenCursor: Open(payload, true); break;
    case rcmParamsCursor: ParseParamText(payload, values, err); break;
    default: break;
  }
  return 0;
}
