// The process's database access service (dbclient/zuv.h) for the tests above
// the client: created under a name of this process and connected as IVANOV to
// the database SUPPLY of the turvsqld at endpoint ("127.0.0.1:PORT").
//
// The service's header stays out of this one: the record layer's headers, which
// the tests that use the service include, name the same source kinds.
#pragma once

#include <cstdint>
#include <string>

#include "foundation/pipes.h"

// The user handle of the connection; 0 when the service or the connection
// failed (err tells why).
std::int32_t TestServiceUp(const std::string& server, const std::string& endpoint, TPRONIP protocol,
                           std::int32_t& err);
// Disconnects conn (when not 0, and sets it to 0) and frees the service.
void TestServiceDown(std::int32_t& conn);
