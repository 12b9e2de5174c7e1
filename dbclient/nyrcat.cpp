// Catalogue objects: look-ups of tables and structures in a catalogue tree.
#include "dbclient/nyrcat.h"

// Looks up tables and structures by name in a catalogue tree. The plain look-ups touch only the
// tree, and the two that take a TCatalogue ask it just for a table the tree lacks.
TObjeList* TablesCat(TObjeList& cat) { return cat.GetObjek("TABLES"); }

TObjeList* StructuresCat(TObjeList& cat) { return cat.GetObjek("STRUCTURES"); }

TObjeList* TableCat(TObjeList& cat, std::string_view name) { return TablesCat(cat)->GetObjek(name); }

bool EsGibtStruCat(TObjeList& cat, std::string_view name) { return StructuresCat(cat)->EsGibtObjek(name); }

bool EsGibtTabInCat(TObjeList& cat, std::string_view name) { return TablesCat(cat)->EsGibtObjek(name); }

TObjeList* FindTableCat(TObjeList& cat, std::string_view name) {
  // Tested first because TableCat makes a missing entry: asking it straight away would add the
  // name.
  return EsGibtTabInCat(cat, name) ? TableCat(cat, name) : nullptr;
}

TObjeList* GetTableCat(TCatalogue& cat, std::string_view name) {
  TObjeList* t = FindTableCat(cat, name);
  return t ? t : cat.MakeTableObj(name);
}

bool EsGibtTableCat(TCatalogue& cat, std::string_view name) {
  return EsGibtTabInCat(cat, name) || cat.TestTable(name);
}
