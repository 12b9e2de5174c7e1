// A count the server shares among its sessions, with a cap: SQLite
// connections (each holds descriptors and a page cache) or bytes of records
// that cursors keep. A cap may keep a part of itself for the takers that ask
// for it (a sign-in), so that however much the others take, those are still
// served; a cap may also count into a wider one (a session's into the whole
// server's), and a take succeeds only when both have room.
//   TCap all(1024, 8);  TCap::THeld h = all.Take(1, signIn);  if (!h) refuse;
//   TCap mine(1 << 30, 0, &all);  if (!mine.TakeBytes(n)) refuse; ... mine.Give(n);
#pragma once

#include <cstddef>
#include <cstdint>
#include <mutex>

// One shared count and its cap, with the part kept for reserved takers.
class TCap {
 public:
  // A part of a cap held until the share is reset or destroyed.
  class THeld {
   public:
    THeld() = default;
    THeld(THeld&& o) noexcept : cap_(o.cap_), n_(o.n_) { o.cap_ = nullptr, o.n_ = 0; }
    THeld& operator=(THeld&& o) noexcept;
    THeld(const THeld&) = delete;
    THeld& operator=(const THeld&) = delete;
    ~THeld() { Reset(); }
    explicit operator bool() const { return cap_ != nullptr; }
    void Reset();

   private:
    friend class TCap;
    THeld(TCap* cap, std::size_t n) : cap_(cap), n_(n) {}
    TCap* cap_ = nullptr;
    std::size_t n_ = 0;
  };

  explicit TCap(std::size_t cap = SIZE_MAX, std::size_t reserve = 0, TCap* wider = nullptr)
      : cap_(cap), reserve_(reserve), wider_(wider) {}
  TCap(const TCap&) = delete;
  TCap& operator=(const TCap&) = delete;

  // Takes n when the count stays within the cap less its reserve (within the
  // whole cap for a reserved take), and within the wider cap; false, taking
  // nothing, otherwise.
  bool TakeCount(std::size_t n, bool reserved = false);
  // The same, held until the share ends (empty when refused).
  THeld Take(std::size_t n, bool reserved = false);
  // Gives back n taken before.
  void Give(std::size_t n);
  std::size_t Used() const;
  // How many takes were asked of it, and how many of those it refused (for
  // tests that wait for a take).
  std::size_t Asked() const;
  std::size_t Refused() const;

 private:
  mutable std::mutex mu_;
  std::size_t used_ = 0, asked_ = 0, refused_ = 0;
  const std::size_t cap_, reserve_;
  TCap* const wider_;
};
