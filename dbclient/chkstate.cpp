// Database-check state entries and their sender; see chkstate.h.
#include "dbclient/chkstate.h"

#include "dbclient/servtbl.h"

#include "foundation/strings.h"

namespace {

std::string EntryText(const TLiMCheckDB::Entry& e) {
  return "n=" + std::to_string(e.n) + " cdck=" + std::to_string(e.cdck) + " [" + std::string(PstrView(e.name)) +
         "] pro=" + std::to_string(e.pro) + ", " + std::to_string(e.qsd);
}

}  // namespace

TMesCheckDB::TMesCheckDB(HWND wnd, std::uint32_t msg, std::uint32_t delay, TNamesArea* names)
    : TCtrMes(wnd, msg, delay), FNames(names) {}

// Pending messages go (or are cut), and their threads end, before the entries they name.
TMesCheckDB::~TMesCheckDB() { ClearAndJoin(); }

void TMesCheckDB::SendState(CDBCHECK cdck, std::string_view TableName, std::int32_t pro) {
  std::lock_guard<std::mutex> g(FLso.FSycMcb);
  const pstrng name = FNames->GetName(TableName);
  TLiMCheckDB::Entry* e = nullptr;
  for (auto& x : FLso.FEntries)
    if (x.name == name && x.cdck == cdck) e = &x;
  if (e) e->pro = pro;
  else e = &FLso.FEntries.emplace_back(TLiMCheckDB::Entry{++FLso.FLastN, cdck, name, pro, 0});
  const bool sent = Send(e->n);
  if (sent) ++e->qsd;
  DbgOut("Send " + EntryText(*e) + " " + (sent ? "True" : "False"));
}

MECHKDB TMesCheckDB::ReadState(std::int32_t n) {
  std::lock_guard<std::mutex> g(FLso.FSycMcb);
  for (auto it = FLso.FEntries.begin(); it != FLso.FEntries.end(); ++it) {
    if (it->n != n) continue;
    DbgOut("Read " + EntryText(*it));
    MECHKDB r{it->cdck, ShortStr(PstrView(it->name)), it->pro, it->qsd};
    if (--it->qsd <= 0) FLso.FEntries.erase(it);
    return r;
  }
  DbgOut("exception in NYRDO.ReadState, t=" + std::to_string(n));
  return {};
}

TMesCkSrvDB::TMesCkSrvDB(TServTbl* par, HWND wnd, std::uint32_t msg, std::uint32_t delay)
    : TMesCheckDB(wnd, msg, delay, par->FNames.get()), FPar(par) {}

// The sender's threads may still log: they end before this object's override goes.
TMesCkSrvDB::~TMesCkSrvDB() { ClearAndJoin(); }

void TMesCkSrvDB::OutProt(const std::string& text) { FPar->OutProt(text); }
