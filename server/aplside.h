// A stand-in for the server's application side: it carries out the command rows.
//
// Clients ask for work by inserting rows into DKLSRCMDd (group in SRV, command
// in TAG, "NAME=value;" parameters in PARAM). RunApplicationCommands takes
// every row not yet done, does what the command asks of the demo data and marks
// the row "*": RESENDORD2 (ORDKEY) marks the order exported again, GETINV2
// (INVKEY) marks the invoice processed, GETPLLIST2 and GETKLIENTS2 (SELKEY)
// mark the supplier's price-list heads sent. Tests call it directly; turvsqld
// runs a round every few seconds with --application-side, in the stand-in's
// turn among the server's writers:
//   int done = 0;  RunApplicationCommands(store, done, err);
//   bound.Begin(waitMs);  RunApplicationRound(store, writers, this, bound, done, err);
#pragma once

#include <cstdint>
#include <string_view>

#include "server/sqlstore.h"

class TRequestBound;
class TWriteQueue;

bool RunApplicationCommands(TSqlStore& store, int& done, std::int32_t& err);
// Takes owner's turn among writers, waiting no longer than bound lets it,
// carries out the command rows and gives the turn back however they ended.
bool RunApplicationRound(TSqlStore& store, TWriteQueue& writers, const void* owner, TRequestBound& bound, int& done,
                         std::int32_t& err);
// The value of NAME in a parameter text "NAME=value;...", or empty.
std::string CommandParam(std::string_view params, std::string_view name);
