// The record-access side of the program's start; see recseams.h.
#include "workstation/recseams.h"

#include "localdata/nyrflat.h"
#include "localdata/recutil.h"
#include "localdata/ubina.h"
#include "workstation/sers.h"

// Connects the record layer to the database service and the main window's messages: one function
// installs the three parts, the other takes them out in reverse order.
void InstallRecordSeams() {
  SetNyrFlat(&ZuvFlat());
  InstallRecordAccess();
  RecUtilSeams r;
  r.PostMainForm = [](std::uint32_t msg, std::int32_t w) { PostToMainWindow(msg, static_cast<WPARAM>(w), 0); };
  r.ProcessMessages = [] { ProcessMessages(); };
  SetRecUtilSeams(r);
}

void RemoveRecordSeams() {
  SetRecUtilSeams({});
  RemoveRecordAccess();
  SetNyrFlat(nullptr);
}
