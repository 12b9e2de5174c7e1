// Chains of the script's records: items linked both ways through prv and nxt,
// held by a first and a last pointer (lists of names, macros, their
// parameters and lines, class values, web lists).
//
//   auto* item = NewRec<QYWEF>(m);  Append(list.fir, list.lst, item);
#pragma once

// Links item behind the chain's last item.
template <class T> void Append(T*& fir, T*& lst, T* item) {
  item->prv = lst;
  if (lst) lst->nxt = item;
  else fir = item;
  lst = item;
}
