// The SQL-object creator list; see sqlobjs.h.
#include "workstation/sqlobjs.h"

#include <memory>
#include <mutex>

namespace {

std::mutex gMu;
std::unique_ptr<TObjCrtList> gList;
// Counts the Init calls not yet matched by a Done; gList exists exactly while this is above zero.
int gUsers = 0;

}  // namespace

void TObjCrtList::AddNewSQLObj(TSQLObjCreator creator, const ShortStr& module) {
  TObjCrtItem item;
  item.creator = creator;
  item.module = ShortStr(module.view().substr(0, 16));
  items_.push_back(item);
}

void InitSQLObjCreators() {
  std::lock_guard<std::mutex> lock(gMu);
  if (gUsers++ == 0) gList = std::make_unique<TObjCrtList>();
}

void DoneSQLObjCreators() {
  std::lock_guard<std::mutex> lock(gMu);
  // A Done without a matching Init leaves the count at zero, so the next Init still makes the
  // list.
  if (gUsers > 0 && --gUsers == 0) gList.reset();
}

// Null before the first Init and after the last Done.
TObjCrtList* SQLObjCreators() {
  std::lock_guard<std::mutex> lock(gMu);
  return gList.get();
}

void RegSQLObjCreator(TSQLObjCreator creator, const ShortStr& module) {
  std::lock_guard<std::mutex> lock(gMu);
  if (gList) gList->AddNewSQLObj(creator, module);
}
