// Find-or-add of a structure by name and field count, then fill or compare.
#include "launcher/strufisa.h"

#include "foundation/cp1251.h"
#include "foundation/msgbox.h"

namespace {

FISA* Register(TFisaList& list, const BZSTRUPAR& par, const std::vector<BZUNISTR>& fields) {
  std::vector<const BZUNISTR*> real;
  // Descriptors of length 0 are not fields; leaving them out keeps the count and the indexes into
  // paf in step.
  for (const BZUNISTR& d : fields)
    if (d.usta.len != 0) real.push_back(&d);
  FISA* x = nullptr;
  if (!list.AddFISA(x, par.nStruct.view(), static_cast<std::uint16_t>(real.size()))) return nullptr;
  // A use count of 1 means AddFISA has just added the structure, so its fields are filled instead
  // of compared.
  const bool fresh = x->use == 1;
  for (std::size_t i = 0; i < real.size(); ++i) {
    if (fresh) {
      UNISTRtoFLD(*real[i], x->paf[i]);
      continue;
    }
    std::string diff;
    if (!CmpUNISTRFld(*real[i], x->paf[i], diff)) {
      MessageError(std::string("Поля не совпадают для структуры "_w) + x->tit + std::string(10, ' ') + "\r\n" + diff,
                   "StruFISA");
      // Gives back the use AddFISA took, once the message has read tit.
      list.DelFISA(x);
      return nullptr;
    }
  }
  x->siz = par.zStruct;
  return x;
}

}  // namespace

FISA* CheckStruFISA(TFisaList& list, TStruFunc stru) {
  BZSTRUPAR par;
  std::vector<BZUNISTR> fields;
  stru(1, par, fields);
  FISA* x = Register(list, par, fields);
  // Runs on a null result too, so the mode 1 call above is matched by its release.
  stru(0, par, fields);
  return x;
}
