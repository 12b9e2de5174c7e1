// Declaration statements and open statements of plain statements.
//
// PSimpWyx hands over the statements that begin with "-" (variables, constants
// «-K», open statements «-Src:O H»), with the type marker 0x92 (typed
// declarations) and the field lines «+Type Name ...» of records:
//
//   «-NN a, b = 5»      declares a and b and the assignment b := 5
//   «-K MAXN = 10»      declares the constant MAXN
//   «+S20 nam "Имя"»    declares a record field with its interface record
//
// The word K after "-" always means constants, so a user type named K cannot
// be used with "-" (only with the type marker). Every routine answers a
// Boolean; a failed item leaves its code on the statement (318 bad name, 2 name
// taken, 319 brackets) and the declarations of earlier items stay.
#pragma once

#include <cstdint>

#include "script/core/program.h"

// A statement beginning with "-" or the type marker 0x92.
bool PDeclWyx(QYFRE* m, QYUSM* ctx, QYOPR* node);
// A field line of a record or type; general := the line is to be parsed as a
// general statement instead (its interface part was no interface).
bool PFieldWyx(QYFRE* m, QYUSM* ctx, QYOPR* node, bool& general);
// «:FROM expression» of a record: the select constant "Select" + type name,
// declared once per type.
bool PFromWyx(QYFRE* m, QYUSM* ctx, QYOPR* node, const char* text, std::int32_t n);
// The open statement s: text is what follows its "-" (n bytes), the source
// name its first srcLen bytes. The open node is made in front of s.
bool POpenWyx(QYFRE* m, QYUSM* ctx, QYOPR* s, QYOPR*& open, std::int32_t srcLen, std::int32_t n, const char* text);
