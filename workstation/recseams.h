// The record-access side of the program's start: the flat routines of the
// database service behind the data handles and the main window as the target
// of the record layer's messages. A unit of its own, since the service's
// header and the record layer's both name the source kinds. The runner's
// record-layer entries are the toolkit's (RecordLayerWAppSeams, wsay.h).
//
//   TWAppSeams s = ...;  RecordLayerWAppSeams(s);  SetWAppSeams(s);
//   InstallRecordSeams();  RunWApp(app);  RemoveRecordSeams();
#pragma once

void InstallRecordSeams();
void RemoveRecordSeams();
