// Liveness locks: how a process that opens a named object of the user learns
// whether any live process still uses it.
//
// Every user of the object holds a shared lock on a file of the private folder
// PrivateDir("kobj") for as long as it keeps the object. An opener that can take
// the lock exclusively is the only live user: it starts the object afresh (an
// object left behind by a killed process included) and then turns its lock into
// a shared one in one step. Others wait for that shared lock, so they never see
// a half-made object.
//   bool first; int fd = LivenessOpen("VoskoShaMemCli.shm", first, err);
//   if (first) { ...start afresh... }  LivenessReady(fd);  ...  close(fd) when done
#pragma once

#include <cstdint>
#include <string>

// The object's file name in the private folder (UTF-8, "/" and "\" made "_").
std::string KObjFileName(const std::string& name);
// The lock file's descriptor (-1 and err on failure); first tells whether no one else lives.
int LivenessOpen(const std::string& fileName, bool& first, std::uint32_t& err);
// Turns the first user's exclusive lock into a shared one.
void LivenessReady(int fd);
