// The SELECT texts of the workstation's lists; see wstexts.h.
#include "workstation/wstexts.h"

#include <string_view>
#include <utility>

#include "dbclient/wire/sqldialect.h"

namespace {

// The list text with one part of it swapped for another; the part must occur.
std::string Swapped(const std::string& text, std::string_view from, std::string_view to) {
  // Works on a copy, so the shared static text passed in by the callers below stays as it was.
  std::string s = text;
  // Only the first occurrence is replaced, so the part has to be long enough to hit the intended
  // place. If it is missing, find gives npos and replace throws std::out_of_range; within a
  // static's initializer that leaves the static unset, and the next call tries again.
  s.replace(s.find(from), from.size(), to);
  return s;
}

}  // namespace

// The text is a function-local static: built on the first call, guarded by the language against
// two threads building it at once, and returned by reference, so callers share one string that
// lives until the program ends. The other functions here that return a reference work the same
// way.
const std::string& SqlBuyers() {
  // The left joins keep a buyer that has no settings, store or price list, with nulls in those
  // columns. A buyer with several LISTCLTPRLBas rows comes back once for each of them, so Kyy can
  // repeat in the result. SqlBuyer finds the closing where and order by by exact spelling, so a
  // change to them has to be made there too.
  static const std::string s =
      "Select CAST(A.Kyy as longint) as Kyy, CAST(A.yON as boolean) as yON, CAST(A.yFND as boolean) as "
      "yFND, CAST(A.yHdFl as boolean) as yHdFl, CAST(A.SLULCOD as string(32)) as SLULCOD, CAST(A.SLULNAM "
      "as string(100)) as SLULNAM, CAST(A.SLULINN as string(20)) as SLULINN, CAST(A.SLKAD as string(32)) "
      "as SLKAD, CAST(A.SLFADR as string(100)) as SLFADR, CAST(A.pBUYID as longint) as pBUYID, "
      "CAST(A.PSELID as longint) as PSELID, CAST(A.COMM as string(100)) as COMM, CAST(SETSEL.ySEL as "
      "boolean) as ySEL, CAST(SETSEL.yPRL as boolean) as yPRL, CAST(SETSEL.yFLS as boolean) as yFLS, "
      "CAST(SETSEL.yORD as boolean) as yORD, CAST(SETSEL.yINV as boolean) as yINV, CAST(SETSEL.yREF as "
      "boolean) as yREF, CAST(BUY.FADR as string(255)) as FADR, CAST(BUY.pUL as longint) as pUL, "
      "CAST(UL.NAM as string(128)) as ULNAM, CAST(UL.INN as string(20)) as INN, CAST(CLTPRL.Kyy as "
      "longint) as pCLTPRL, CAST(CLTPRL.pPRL as longint) as pPRL, CAST(CLTPRL.ORDMINSUM as double) as "
      "ORDMINSUM, CAST(CLTPRL.NAC as double) as NAC, CAST(CLTPRL.yDemo as boolean) as yDemo, "
      "CAST(PRL.PSETPRL as longint) as PSETPRL, CAST(PRL.COLNAM as string(32)) as COLNAM, CAST(PRL.PRLNAM "
      "as string(32)) as PRLNAM, CAST(SETPRL.FLNPRL as string(32)) as FLNPRL from LISTCLTSELBas as A left "
      "join LISTSETSELBas as SETSEL ON A.PSELID=SETSEL.PSELID left join ListStoresBas as BUY ON "
      "A.pBUYID=BUY.kyy left join ListULBas as UL ON BUY.pUL=UL.kyy left join LISTCLTPRLBas as CLTPRL ON "
      "A.Kyy=CLTPRL.pCLTSEL left join LISTPRLBas as PRL ON CLTPRL.pPRL=PRL.Kyy left join LISTSETPRLBas as "
      "SETPRL ON PRL.pSETPRL=SETPRL.Kyy where A.pSELID=? order by SLULNam,SLKAD";
  return s;
}

// Keeps the columns and joins of SqlBuyers, so a record read by key has the same fields as a row
// of the list. Through the price list join one key can still give several rows.
const std::string& SqlBuyer() {
  // The sort is swapped along with the condition: "where A.pSELID=? order by SLULNam,SLKAD" turns
  // into "where A.Kyy=? order by Kyy". SqlBuyerOfKey looks for the new condition in turn.
  static const std::string s =
      Swapped(SqlBuyers(), "where A.pSELID=? order by SLULNam,SLKAD", "where A.Kyy=? order by Kyy");
  return s;
}

// Returned by value because the text differs from key to key; only the SqlBuyer text beneath it is
// kept.
std::string SqlBuyerOfKey(std::int32_t key) {
  // Key 100 gives "where A.Kyy=100 order by Kyy". The key is an integer printed in decimal, so it
  // needs no quotes or escaping.
  return Swapped(SqlBuyer(), "where A.Kyy=?", "where A.Kyy=" + std::to_string(key));
}

const std::string& SqlAssignedPriceLists() {
  // The inner joins drop a buyer without an assigned price list, so the result can be empty, while
  // the left join on HEADPRL keeps a price list that has no head row, with nulls in pPRLQoz,
  // sSTSPRL, mMOD and mSND. TYPPRL is read twice, as a number in nTYPPRL and as text in sTYPPRL.
  static const std::string s =
      "Select CAST(A.Kyy as longint) as Kyy, CAST(A.pSELID as longint) as pSELID, CAST(A.SLKAD as "
      "string(32)) as SLKAD, CAST(CLTPRL.pPRL as longint) as pPRL, CAST(CLTPRL.ORDMINSUM as double) as "
      "ORDMINSUM, CAST(CLTPRL.NAC as double) as NAC, CAST(PRL.SERNUM as longint) as SERNUM, "
      "CAST(PRL.COLNAM as string(32)) as COLNAM, CAST(PRL.PRLNAM as string(32)) as PRLNAM, CAST(PRL.yMAIN "
      "as boolean) as yMAIN, CAST(PRL.yDEMO as boolean) as yDEMO, CAST(SETPRL.FLNPRL as string(32)) as "
      "FLNPRL, CAST(SETPRL.TYPPRL as byte) as nTYPPRL, CAST(SETPRL.TYPPRL as string(60)) as sTYPPRL, "
      "CAST(SETPRL.pHEADPRL as longint) as pHEADPRL, CAST(HEADPRL.pPRLQoz as longint) as pPRLQoz, "
      "CAST(HEADPRL.STSPRL as string(100)) as sSTSPRL, CAST(HEADPRL.mMOD as timestamp) as mMOD, "
      "CAST(HEADPRL.mSND as timestamp) as mSND from LISTCLTSELBas as A inner join LISTCLTPRLBas as CLTPRL "
      "ON A.kyy=CLTPRL.pCLTSEL inner join LISTPRLBas as PRL ON CLTPRL.pPRL=PRL.kyy inner join "
      "LISTSETPRLBas as SETPRL ON PRL.pSETPRL=SETPRL.kyy left join LISTHEADPRLBas as HEADPRL ON "
      "SETPRL.pHEADPRL=HEADPRL.kyy where A.pSELID=? and A.Kyy=? order by A.Kyy";
  return s;
}

const std::string& SqlPriceLines() {
  // A lambda called on the spot lets the loop run inside the static's initializer, so the long
  // text is put together once and not on each call.
  static const std::string s = [] {
    // PRC is selected under two names, PRCOUT and PRC, so both fields start with the same value.
    // This part ends in a comma and a blank, ready for the first numbered column.
    std::string t =
        "Select CAST(LISTBODYPRLBas.pHEADPRL as longint) as pHEADPRL, CAST(LISTBODYPRLBas.Num as string(32)) "
        "as Num, CAST(LISTBODYPRLBas.Name as string(128)) as Name, CAST(LISTBODYPRLBas.MNF as string(80)) as "
        "MNF, CAST(LISTBODYPRLBas.PRC as double) as PRCOUT, CAST(LISTBODYPRLBas.PRC as double) as PRC, "
        "CAST(LISTBODYPRLBas.UBF as date) as UBF, CAST(LISTBODYPRLBas.PRCMIN as double) as PRCMIN, "
        "CAST(LISTBODYPRLBas.PRCMAX as double) as PRCMAX, CAST(LISTBODYPRLBas.ATTR as string(32)) as ATTR, "
        "CAST(LISTBODYPRLBas.yKIZ as boolean) as yKIZ, ";
    // Adds the columns PRC1 to PRC199. The table must have all of them, since the server gets the
    // whole list in one statement.
    for (int n = 1; n <= 199; ++n) {
      const std::string k = std::to_string(n);
      // The comma goes before a column, and not before the first, as the text above already ends
      // in one: n=1 adds "CAST(LISTBODYPRLBas.PRC1 as double) as PRC1", n=2 adds ",
      // CAST(LISTBODYPRLBas.PRC2 as double) as PRC2". So nothing trails after PRC199.
      t += (n > 1 ? ", " : "") + ("CAST(LISTBODYPRLBas.PRC" + k + " as double) as PRC" + k);
    }
    // The leading blank separates "from" from the last column name.
    return t + " from LISTBODYPRLBas where pHEADPRL=? order by Name";
  }();
  return s;
}

const std::string& SqlOrdersHeads() {
  // Sorted by descending key, so the highest key comes first. An order whose store or legal entity
  // row is missing still appears, with nulls in FADR, pUL, ULNAM or INN. SqlBuyerOrders depends on
  // the spelling "where pSELID=?", without a table prefix.
  static const std::string s =
      "Select CAST(A.Kyy as longint) as Kyy, CAST(A.NUMORD as longint) as NUMORD, CAST(A.mEXPORD as "
      "timestamp) as mEXPORD, CAST(A.mSNDORD as timestamp) as mSNDORD, CAST(A.STSORD as string(100)) as "
      "STSORD, CAST(A.pSELID as longint) as pSELID, CAST(A.pCLTSEL as longint) as pCLTSEL, CAST(A.pSNDID "
      "as longint) as pSNDID, CAST(A.pBUYID as longint) as pBUYID, CAST(A.SLULNAME as string(255)) as "
      "SLULNAME, CAST(A.SLKAD as string(32)) as SLKAD, CAST(A.Comm as string(255)) as Comm, CAST(A.TOTSUM "
      "as single) as TOTSUM, CAST(BUY.FADR as string(255)) as FADR, CAST(BUY.pUL as longint) as pUL, "
      "CAST(UL.NAM as string(128)) as ULNAM, CAST(UL.INN as string(20)) as INN from LISTHEADORDBas as A "
      "left join ListStoresBas as BUY ON A.pBUYID=BUY.kyy left join ListULBas as UL ON BUY.pUL=UL.kyy "
      "where pSELID=? order by kyy desc";
  return s;
}

const std::string& SqlBuyerOrders() {
  // Parameters are set by position, so the new condition follows the old one: the supplier id
  // stays first and the buyer key becomes second. The descending sort is kept.
  static const std::string s = Swapped(SqlOrdersHeads(), "where pSELID=?", "where pSELID=? and pCLTSEL=?");
  return s;
}

const std::string& SqlOrdersLines() {
  static const std::string s =
      "Select CAST(LISTBODYORDBas.Kyy as longint) as Kyy, CAST(LISTBODYORDBas.pHEADORD as longint) as "
      "pHEADORD, CAST(LISTBODYORDBas.Num as string(32)) as Num, CAST(LISTBODYORDBas.Name as string(128)) "
      "as Name, CAST(LISTBODYORDBas.MNF as string(80)) as MNF, CAST(LISTBODYORDBas.UBF as date) as UBF, "
      "CAST(LISTBODYORDBas.PCS as longint) as PCS, CAST(LISTBODYORDBas.PRCOUT as double) as PRCOUT, "
      "CAST(LISTBODYORDBas.PRC as double) as PRC, CAST(LISTBODYORDBas.yKIZ as boolean) as yKIZ from "
      "LISTBODYORDBas where pHEADORD=? order by Name";
  return s;
}

const std::string& SqlInvoicesHeads() {
  // SLKAD comes from two tables: FLSLKAD is the value in the document's own row, SLKAD the one in
  // the linked buyer's row, null when there is no such buyer. The order head is joined by NUMORD
  // and not by key, so several orders with that number would repeat the document. Three other
  // texts are cut from this one and rely on the two blanks before "where" and on INVOICE occurring
  // first in the condition.
  static const std::string s =
      "Select CAST(A.Kyy as longint) as Kyy, CAST(A.pSELID as longint) as pSELID, CAST(A.pBUYID as "
      "longint) as pBUYID, CAST(A.SLKAD as string(32)) as FLSLKAD, CAST(A.pCLTSEL as longint) as pCLTSEL, "
      "CAST(A.ZQKAD as longint) as FLZQKAD, CAST(A.STSEPD as string(100)) as STSEPD, CAST(A.EPDCOMM as "
      "string(100)) as EPDCOMM, CAST(A.NUMORD as longint) as NUMORD, CAST(A.NUMEPD as string(16)) as "
      "NUMEPD, CAST(A.dEPD as date) as dEPD, CAST(A.TOTSUMNVT as single) as TOTSUMNVT, CAST(A.TOTSUMVAT as "
      "single) as TOTSUMVAT, CAST(A.TOTSUM as single) as TOTSUM, CAST(A.mIMP as timestamp) as mIMP, "
      "CAST(A.mSND as timestamp) as mSND, CAST(A.TYPEPD as string(60)) as sTYPEPD, CAST(A.FQREC as word) "
      "as FQREC, CAST(A.QREC as word) as QREC, CAST(A.FLNH as string(50)) as FLNH, CAST(A.FLNB as "
      "string(50)) as FLNB, CAST(BUY.FADR as string(255)) as FADR, CAST(BUY.pUL as longint) as pUL, "
      "CAST(UL.NAM as string(128)) as ULNAM, CAST(UL.INN as string(20)) as INN, CAST(CLTSEL.SLULNAM as "
      "string(100)) as SLULNAM, CAST(CLTSEL.SLKAD as string(32)) as SLKAD, CAST(CLTSEL.SLFADR as "
      "string(100)) as SLFADR, CAST(HEADORD.pBUYID as longint) as ORDpBUYID, CAST(ORDBUY.FADR as "
      "string(255)) as ORDFADR, CAST(ORDBUY.pUL as longint) as ORDpUL, CAST(ORDUL.NAM as string(128)) as "
      "ORDULNAM from LISTHEADEPDBas as A left join ListStoresBas as BUY ON A.pBUYID=BUY.kyy left join "
      "ListULBas as UL ON BUY.pUL=UL.kyy left join LISTCLTSELBas as CLTSEL ON A.pCLTSEL=CLTSEL.kyy left "
      "join LISTHEADORDBas as HEADORD ON A.NUMORD=HEADORD.NUMORD left join ListStoresBas as ORDBUY ON "
      "A.pBUYID=ORDBUY.kyy left join ListULBas as ORDUL ON ORDBUY.pUL=ORDUL.kyy  where pSELID=? and "
      "TYPEPD=INVOICE order by Kyy desc";
  return s;
}

const std::string& SqlRefusalsHeads() {
  // "TYPEPD=INVOICE" becomes "TYPEPD=REFUSE". Swapped takes the first match, so no column or alias
  // added to the invoice text may contain INVOICE.
  static const std::string s = Swapped(SqlInvoicesHeads(), "INVOICE", "REFUSE");
  return s;
}

// The buyer's documents: one blank before "where", and the buyer's key after the supplier's.
const std::string& SqlBuyerInvoices() {
  // The trailing "and" is part of both strings because the type condition follows, giving " where
  // pSELID=? and pCLTSEL=? and TYPEPD=INVOICE".
  static const std::string s =
      Swapped(SqlInvoicesHeads(), "  where pSELID=? and", " where pSELID=? and pCLTSEL=? and");
  return s;
}

const std::string& SqlBuyerRefusals() {
  // Starts from the buyer's invoices, so the second parameter is already in place and only the
  // type changes.
  static const std::string s = Swapped(SqlBuyerInvoices(), "INVOICE", "REFUSE");
  return s;
}

const std::string& SqlDocLines() {
  // Selects by the head key alone, with no test of the document type, which is why one text serves
  // invoices and refusals.
  static const std::string s =
      "Select CAST(LISTBODYEPDBas.Kyy as longint) as Kyy, CAST(LISTBODYEPDBas.Num as string(32)) as Num, "
      "CAST(LISTBODYEPDBas.Name as string(128)) as Name, CAST(LISTBODYEPDBas.MNF as string(80)) as MNF, "
      "CAST(LISTBODYEPDBas.OUTPCS as longint) as OUTPCS, CAST(LISTBODYEPDBas.DELPCS as longint) as DELPCS, "
      "CAST(LISTBODYEPDBas.PRCOUT as single) as PRCOUT, CAST(LISTBODYEPDBas.PRCOUTNVT as single) as "
      "PRCOUTNVT, CAST(LISTBODYEPDBas.PRCOUTVAT as single) as PRCOUTVAT, CAST(LISTBODYEPDBas.PRCREG as "
      "single) as PRCREG, CAST(LISTBODYEPDBas.MNFPRC as single) as MNFPRC, CAST(LISTBODYEPDBas.MNFPRCNVT "
      "as single) as MNFPRCNVT, CAST(LISTBODYEPDBas.SUM as single) as SUM, CAST(LISTBODYEPDBas.SUMNVT as "
      "single) as SUMNVT, CAST(LISTBODYEPDBas.SUMVAT as single) as SUMVAT, CAST(LISTBODYEPDBas.VAT as "
      "single) as VAT, CAST(LISTBODYEPDBas.SUM10 as single) as SUM10, CAST(LISTBODYEPDBas.SUM20 as single) "
      "as SUM20, CAST(LISTBODYEPDBas.yKIZ as boolean) as yKIZ, CAST(LISTBODYEPDBas.GTIN as string(14)) as "
      "GTIN, CAST(LISTBODYEPDBas.GNVLS as boolean) as GNVLS from LISTBODYEPDBas where pHEADEPD=? order by "
      "Name";
  return s;
}

const std::string& SqlCentralBuyers() {
  // pBUYID here is the store's own key, the value other lists join to ListStoresBas by. A store
  // without a legal entity row stays in the list, with nulls in ULNAM and ULINN.
  static const std::string s =
      "Select CAST(BUY.Kyy as longint) as pBUYID, CAST(BUY.FAdr as string(255)) as ARD, CAST(BUY.pUL as "
      "longint) as pUL, CAST(UL.Nam as string(128)) as ULNAM, CAST(UL.INN as string(20)) as ULINN from "
      "ListStoresBas as BUY left join ListULBas as UL ON BUY.pUL=UL.kyy  order by Kyy,Nam";
  return s;
}

const std::string& SqlPriceLists() {
  // The inner join leaves out a price list that has no settings row, and the condition one whose
  // settings have yON off. The switch is read from SETPRL, not from the price list itself.
  static const std::string s =
      "Select CAST(PRL.Kyy as longint) as Kyy, CAST(PRL.pSELID as longint) as pSELID, CAST(PRL.pSETPRL as "
      "longint) as pSETPRL, CAST(PRL.COLNAM as string(32)) as COLNAM, CAST(PRL.yMAIN as boolean) as yMAIN, "
      "CAST(PRL.yDEMO as boolean) as yDEMO, CAST(PRL.PRLNAM as string(32)) as PRLNAM, CAST(SETPRL.FLNPRL "
      "as string(32)) as FLNPRL, CAST(SETPRL.yON as boolean) as yON from LISTPRLBas as PRL inner join "
      "LISTSETPRLBas as SETPRL ON PRL.pSETPRL=SETPRL.kyy where PRL.pSELID=? and SETPRL.yON=True order by "
      "PRLNAM";
  return s;
}

const std::string& SqlAccounts() {
  // Sorted by key, so if several rows share a login the one with the lowest key comes first.
  static const std::string s =
      "select T1.Kyy as Kyy,T1.Num as Num,T1.Pas as Pas,T1.TypLIC as TypLIC,T1.fur as fur,T1.pCLT as pCLT,T1.pUL as "
      "pUL,T1.dsb as dsb,T1.reg as reg,T1.clo as clo from ListLICBas as T1 left join ListStoresBas as T2 on "
      "T1.pCLT=T2.Kyy left join ListULBas as T3 on T1.pUL=T3.Kyy where Num=? order by Kyy";
  return s;
}

const std::string& SqlCommandRow() {
  // Columns are read without CAST, unlike in the lists above, so their types are those the table
  // gives them.
  static const std::string s =
      "select T1.ws as ws,T1.kyy as kyy,T1.qrl as qrl,T1.srv as srv,T1.tag as tag,T1.param as param,T1.wait as "
      "wait,T1.mom as mom from DKLSRCMDd as T1 where kyy=? order by kyy";
  return s;
}

const std::string& SqlSupplierSettings() {
  // The supplier's name is fetched twice: SELNamTT from the store row that pSELID points to,
  // SELNamUL from the legal entity that store refers to. T3 is reached through T2, so without a
  // store row both are null, yet the settings row itself still comes back.
  static const std::string s =
      "select T1.Kyy as Kyy,T1.ySEL as ySEL,T1.pSELID as pSELID,T2.Nam as SELNamTT,T3.Nam as SELNamUL,T1.yGENWAY as "
      "yGENWAY,T1.GENWAY as GENWAY,T1.ORDMINSUM as ORDMINSUM,T1.ySNDERR as ySNDERR,T1.LSTMAIL as LSTMAIL,T1.COMM as "
      "COMM,T1.yPRL as yPRL,T1.SRCPRL as SRCPRL,T1.WAYSRCPRL as WAYSRCPRL,T1.MSKPRL as MSKPRL,T1.STRUPRL as "
      "STRUPRL,T1.SetPRL as SetPRL,T1.SERNUM as SERNUM,T1.SETMULPRL as SETMULPRL,T1.SETONEPRL as SETONEPRL,T1.yFLS "
      "as yFLS,T1.SETUPD as SETUPD,T1.WAYSRCFLS as WAYSRCFLS,T1.FLNFLS as FLNFLS,T1.mMOD as mMOD,T1.CRCFLS as "
      "CRCFLS,T1.SetCLT as SetCLT,T1.SETFLS as SETFLS,T1.yORD as yORD,T1.WAYSRCFLO as WAYSRCFLO,T1.MSKFLO as "
      "MSKFLO,T1.SETORD as SETORD,T1.yINV as yINV,T1.yTWO as yTWO,T1.WAYSRCFLIH as WAYSRCFLIH,T1.MSKFLIH as "
      "MSKFLIH,T1.WAYSRCFLIB as WAYSRCFLIB,T1.MSKFLIB as MSKFLIB,T1.WAYSRCFLIE as WAYSRCFLIE,T1.WAYSRCFLID as "
      "WAYSRCFLID,T1.SETFLI as SETFLI,T1.SETINVH as SETINVH,T1.SETINVB as SETINVB,T1.yREF as yREF,T1.WAYSRCFLR as "
      "WAYSRCFLR,T1.MSKFLR as MSKFLR,T1.WAYSRCFLRE as WAYSRCFLRE,T1.WAYSRCFLRD as WAYSRCFLRD,T1.SETFLR as "
      "SETFLR,T1.SETREF as SETREF from LISTSETSELBas as T1 left join ListStoresBas as T2 on T1.pSELID=T2.Kyy left "
      "join ListULBas as T3 on T2.PUL=T3.Kyy where pSELID=? order by kyy";
  return s;
}

std::string SqlBuyersFilter(std::string_view slkad, std::string_view slulinn, std::string_view slulnam) {
  std::string cond;
  // The order of this table is the order of the conditions in the result. The views point into the
  // caller's buffers and are used only during this call.
  const std::pair<std::string_view, std::string_view> parts[] = {
      {"A.SLKAD   like ", slkad}, {"A.SLULINN like ", slulinn}, {"A.SLULNAM like ", slulnam}};
  for (const auto& [head, text] : parts) {
    // An empty text would otherwise become like '%%', a condition that restricts nothing of use
    // and could drop rows with a null column.
    if (text.empty()) continue;
    // Declared inside the loop, so nothing of the previous part can carry over into this one.
    std::string escaped;
    SqlEscape(text, sqlBare, escaped);
    // The quotes and the % signs are added around the escaped text, so they are not escaped
    // themselves. " and " is put in only once a condition exists, whichever part came first: slkad
    // "12" and slulnam "abc" give A.SLKAD   like '%12%' and A.SLULNAM like '%abc%'.
    cond += (cond.empty() ? "" : " and ") + std::string(head) + "'%" + escaped + "%'";
  }
  // With no condition the result is an empty string and not a select without a where, so a caller
  // can tell that there is nothing to filter by.
  return cond.empty() ? cond : "select * from [$ELECT] where " + cond;
}
