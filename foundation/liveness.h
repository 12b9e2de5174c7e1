// Per-user named objects in the system's shared-memory namespace, and the
// liveness locks that tell an opener whether any live process still uses one.
//
// Every object's system name carries the user id: "/brenmoor-UID-NAME". KObjOpen
// creates such an object with mode 0600 and refuses (error 5) one that another
// user made or that others may use. The namespace does not depend on the
// environment, so every process of the user meets the same objects.
//
// Every user of an object holds a shared lock on byte 0 of a liveness object
// for as long as it keeps the object. An opener that can take that lock
// exclusively is the only live user: it starts the object afresh (one left
// behind by a killed process included) and then turns its lock into a shared
// one in one step. Others wait for the shared lock, so they never see a
// half-made object.
//   bool first; int fd = LivenessOpen(KObjOsName("X.sem"), first, err);
//   if (first) { ...start afresh... }  LivenessReady(fd);  ...  close(fd) when done
#pragma once

#include <cstdint>
#include <string>

// "/brenmoor-UID-NAME", the name in UTF-8 with "/" and "\" made "_".
std::string KObjOsName(const std::string& name);
// Opens the object read-write, creating it when missing; -1 and err on failure.
int KObjOpen(const std::string& osName, std::uint32_t& err);
// The liveness object osName; first tells whether no one else lives.
int LivenessOpen(const std::string& osName, bool& first, std::uint32_t& err);
// Turns the first user's exclusive lock into a shared one.
void LivenessReady(int fd);
