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

// Every service registers its name in the user's one registry block, and a
// program starting takes its name over from a running instance. Tests running
// side by side (and a real program of the user) would so take over or be
// refused each other's registrations: a test process's services use a block of
// the process's own instead. TestServiceUp calls this; a test that starts the
// whole program calls it in the child first. The drop removes the block once
// no service of the process holds it.
void UseOwnServiceRegistry();
void DropOwnServiceRegistry();
