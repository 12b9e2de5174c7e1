// For the record-access tests: turvsqld started in-process on loopback over a
// fresh data file, and a small database access service on one connection to it
// that serves as the record access's flat routines (nyrsvc_test.cpp). This
// header names nothing of the database client, whose table kinds would meet the
// record layer's in one translation unit.
//
// The database SUPPLY holds three tables of one record layout (ID longint key
// at 1, NAME string(10) at 5, PRICE double at 16; 23 bytes): GOODS with
// kGoodsRows rows (ID i, NAME "g<i>", PRICE i / 2), SMALL with the first 3 of
// them, and TMPG, empty. NOTES (ID longint key, NOTE memo) holds 3 rows whose
// notes read "Заметка <i>". The server's structure catalogue describes GOODS
// and SMALL with that layout. Db() is the user handle of IVANOV's connection.
#pragma once

#include <cstdint>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "foundation/fisa.h"
#include "server/hooks.h"

inline constexpr int kGoodsRows = 3000;
inline constexpr int kGoodsSize = 23;

class NyrService;
class TNyrFlat;

// A database server and access service started in the test process, for record-layer tests.
class NyrRig {
 public:
  explicit NyrRig(const std::filesystem::path& dir);
  ~NyrRig();
  NyrRig(const NyrRig&) = delete;
  NyrRig& operator=(const NyrRig&) = delete;

  // The server runs and the user is connected.
  bool Ok() const { return db_ != 0; }
  std::int32_t Db() const { return db_; }
  TNyrFlat& Flat();
  // The structure of TMPG as the program declares it.
  const FISA& Goods();
  // Rows a SELECT gives on the server now, through a cursor of its own.
  std::int32_t ServerCount(const std::string& select);
  // Every cursor text the service was asked to open, in order.
  std::vector<std::string> OpenTexts();
  std::int32_t CursorCloses();
  // Byte sizes of the blocks appended to server tables, in order.
  std::vector<std::int32_t> BlockSizes();
  // Frame moves that went to the server.
  std::int32_t FrameMoves();
  // The server's handle of a service cursor now, and whether the server still
  // has a cursor of that handle.
  std::int32_t RemoteOf(std::int32_t cursor);
  bool ServerKnowsCursor(std::int32_t remote);
  // The client's frame block of a cursor (header and rows), as the service keeps it.
  std::string FrameBlock(std::int32_t cursor);
  TServerHooks& Hooks();
  void StopServer();
  // The process's database access service (dbclient/zuv.h) on the same server,
  // without its protocol file: created and connected (the user handle, 0 when
  // that failed), and freed again.
  std::int32_t StartService();
  void FreeService();

 private:
  std::unique_ptr<NyrService> svc_;  // the access service over the server
  std::int32_t db_ = 0;  // the database handle
};
