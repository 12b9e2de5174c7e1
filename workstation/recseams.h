// The record-access side of the program's start: the flat routines of the
// database service behind the data handles, the handle routines the runner
// calls, and the main window as the target of the record layer's messages.
// A unit of its own, since the service's header and the record layer's both
// name the source kinds.
//
//   TWAppSeams s = ...;  AddRecordSeams(s);  SetWAppSeams(s);
//   InstallRecordSeams();  RunWApp(app);  RemoveRecordSeams();
#pragma once

#include "toolkit/core/wapp.h"

// Closing a data handle and setting its parameters.
void AddRecordSeams(TWAppSeams& s);
void InstallRecordSeams();
void RemoveRecordSeams();
