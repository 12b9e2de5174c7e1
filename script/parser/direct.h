// Directive statements: «#WORD.WORD... argument» plain statements that fill the
// export lists of a module or record type (#PROJECT.EXPORT.TABLE.PROP=T,
// #WEB.FORM.HIDE T, #WEB.FORM.GKEY T, #WEB.GUID.FIND T, #WEB.GUID.HIDE T,
// #WEB.COLUMN T) and the web part of a type's data alias (#WEB.FORM T,
// #WEB.TABLE T, #WEB.PARAMS T).
//
//   if (PDirectWyx(m, ctx, node)) ...;   // else the text is an ordinary statement
//
// PSetpWyx is the word-driven state machine behind it: each word of the dotted
// path and then the argument go through it in order, and its final states hand
// the argument to the list handlers. A directive that succeeds leaves its node
// hidden (oprHID, oprSTP) with the final state in vop.
#pragma once

#include <cstdint>
#include <string_view>

#include "script/core/program.h"

// The state of the directive reader between words.
struct QYSTP {
  std::int32_t state = 0;
  char sep = 0;  // what ended the current word: 0 for a full stop, else ' ' or '='
};

bool PSetpWyx(QYFRE* m, QYUSM* ctx, QYOPR* node, std::string_view word, QYSTP& st);
// The whole directive statement (its text starts with '#'); false when the
// text is no directive or any part of it is refused.
bool PDirectWyx(QYFRE* m, QYUSM* ctx, QYOPR* node);

// The web-page directives of record types, each with its argument text.
bool WebFormWyx(QYFRE* m, QYUSM* ctx, QYOPR* node, std::string_view text);
bool WebTableWyx(QYFRE* m, QYUSM* ctx, QYOPR* node, std::string_view text);
bool WebParamsWyx(QYFRE* m, QYUSM* ctx, QYOPR* node, std::string_view text);

// A name list «A.B, [C, D], E.[F, G] "caption"» into list; false after a report.
bool WebListWyx(QYFRE* m, QYUSM* ctx, QYOPR* node, QYWLF& list, std::string_view text);
