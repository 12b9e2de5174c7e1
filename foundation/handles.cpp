// The handle table: a map under one mutex; handles are never reused while the
// process runs, so a stale handle finds nothing instead of another object.
#include "foundation/handles.h"

#include <unistd.h>

#include <mutex>
#include <unordered_map>

namespace {

// The handle table: the objects by handle and the next handle to give.
struct Table {
  std::mutex mu;
  std::unordered_map<std::uint32_t, std::shared_ptr<KObject>> objects;
  std::uint32_t next = kFirstTableHandle;
};

Table& table() {
  static Table* t = new Table;  // never destroyed: handles may be closed during exit
  return *t;
}

}  // namespace

std::uint32_t KHandleAdd(std::shared_ptr<KObject> obj) {
  Table& t = table();
  std::lock_guard lock(t.mu);
  const std::uint32_t h = t.next++;
  t.objects.emplace(h, std::move(obj));
  return h;
}

std::shared_ptr<KObject> KHandleGet(std::uint32_t handle) {
  Table& t = table();
  std::lock_guard lock(t.mu);
  auto it = t.objects.find(handle);
  return it == t.objects.end() ? nullptr : it->second;
}

bool KHandleRemove(std::uint32_t handle) {
  std::shared_ptr<KObject> doomed;  // released outside the lock
  Table& t = table();
  std::lock_guard lock(t.mu);
  auto it = t.objects.find(handle);
  if (it == t.objects.end()) return false;
  doomed = std::move(it->second);
  t.objects.erase(it);
  return true;
}

bool KCloseHandle(std::uint32_t handle, int /*kind*/) {
  if (handle >= kFirstTableHandle) return KHandleRemove(handle);
  return handle != 0 && ::close(static_cast<int>(handle)) == 0;
}
