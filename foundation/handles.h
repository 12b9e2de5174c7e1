// Process-wide table of 32-bit handles for the kernel objects the system keeps
// in records and prints in logs: threads, events, mutexes, semaphores, timers,
// shared memory. A file keeps its plain descriptor; table handles start far above
// any descriptor, so KCloseHandle can tell the two apart.
//
//   uint32_t h = KHandleAdd(std::make_shared<MyObject>(...));
//   auto obj = KHandleAs<MyObject>(h);   // null when h is not a MyObject
//   KCloseHandle(h, 7);
#pragma once

#include <cstdint>
#include <memory>

// A kernel object behind a handle.
class KObject {
 public:
  virtual ~KObject() = default;
};

inline constexpr std::uint32_t kFirstTableHandle = 0x40000000;

std::uint32_t KHandleAdd(std::shared_ptr<KObject> obj);
std::shared_ptr<KObject> KHandleGet(std::uint32_t handle);
// Drops the table's reference; false when the handle is not in the table.
bool KHandleRemove(std::uint32_t handle);

template <class T>
std::shared_ptr<T> KHandleAs(std::uint32_t handle) {
  return std::dynamic_pointer_cast<T>(KHandleGet(handle));
}

// Closes a handle of any kind (1 thread, 2 file, 3 pipe, 4 event, 5 file mapping,
// 6 semaphore, 7 mutex, 8 waitable timer; the kind only documents intent).
bool KCloseHandle(std::uint32_t handle, int kind);
