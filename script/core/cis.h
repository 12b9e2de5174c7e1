// Source-edit table of a module (QYFRE.cis).
//
// When settings are missing from a module's text, the compiler records edits
// instead of changing the text: per place in the source (a key element) a chain
// of edits, each with an element and an optional data key, plus a buffer of new
// texts. Entries move when the array grows, so edits hold entry indexes.
//
//   QYCIS* t = NewCIS(m);   // hangs on m->cis until DoneQYFRE
//   int i = PushCIS(t, key);  AddCISEditAt(t, i, el);
#pragma once

#include <cstdint>
#include <string_view>

struct QYFRE;
struct QYVEL;
struct QYCIE;

// One entry of the source-edit table: a place in the source and the chain of its edits.
struct QYCIT {  // one entry
  QYVEL* key;  // key element: the place in the source
  QYVEL* par;  // paired element
  QYCIE* fir;  // first entry of the list
  QYCIE* lst;  // last entry of the list
  std::int32_t wrd;  // a word the folding sets (4) on the entries it makes; nothing reads it
};

// One edit of the source-edit table: its element, and the data key it was made for.
struct QYCIE {  // one edit (list storage)
  QYCIE* prv;  // the previous entry of the list
  QYCIE* nxt;  // the next entry of the list
  std::int32_t idx;  // index of its entry
  QYVEL* vel;  // its element
  std::uint8_t bte;  // 1 for an edit the settings generator made
  const void* dat;  // data key; nil for an edit made by position
};

// The source-edit table of a module: its entries and the buffer of new texts.
struct QYCIS {  // the table (list storage)
  QYCIT* ent;  // the entry array
  std::int32_t cap, cnt;  // its capacity and the entries used
  std::int32_t ins;  // text offset before which text added to the form goes; 0 while unset
  char* buf;  // buffer of new texts
  std::int32_t bcp, bln;  // its capacity and the bytes used
};

// The module's table, made with room for 8 entries on first use.
QYCIS* NewCIS(QYFRE* m);
void GrowCIS(QYCIS* t, std::int32_t n);
std::int32_t PushCIS(QYCIS* t, QYVEL* key);
void SetCIS(QYCIS* t, QYVEL* key, QYVEL* paired);
QYCIE* AddCISEdit(QYCIS* t, QYVEL* key, QYVEL* element, const void* data);
QYCIE* AddCISEditAt(QYCIS* t, std::int32_t index, QYVEL* element);
QYCIE* InsCISEdit(QYCIS* t, QYCIE* edit, QYVEL* element);
std::int32_t PutCISText(QYCIS* t, std::string_view text);
void FreeCIS(QYCIS* t);
