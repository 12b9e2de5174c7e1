// The database client's protocol lines before the service's protocol file exists.
//
// Classes of the client whose OutProt is not overridden write here. The line goes
// to the process's error log unless a sink is set (tests record the lines).
//   DbcLog("Warning * THacRsv.UnRegistr. ...");
#pragma once

#include <functional>
#include <string>

void DbcLog(const std::string& line);
// Replaces the destination of DbcLog; an empty function restores the error log.
void SetDbcLogSink(std::function<void(const std::string&)> sink);
