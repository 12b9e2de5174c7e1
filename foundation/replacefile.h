// Saving a user's file: the one routine through which every file that replaces
// another is written (the settings, a table, an export, a workbook, a program).
//
//   FileSave save;
//   if (!save.Begin(dest, err)) return ...;                  // nothing was touched
//   if (!FWriteAll(save.Handle(), data, n, err)) return ...; // the destructor drops the temporary file
//   if (!save.Commit(err)) return ...;                       // dest as it was
//
// The new content goes to a temporary file in the folder of the file dest
// leads to: when dest is a symbolic link (a chain of them), the file it points
// to is replaced and the link stays. Only a regular file is replaced: a FIFO,
// a device or a socket there is refused (kErrNotAFile) and kept, a folder too
// (5). In a sticky folder that all may write in, a link is followed and a
// file replaced only when this user or the folder's owner made it, as the
// kernel rules (5 otherwise, before anything is made, for root as well):
// another user may have laid it there at a name the program is known to use.
// The save holds the folder open and works in it by names alone, so a file
// whose whole path the system takes can be saved however long the folder's path.
//
// The temporary file has no name there while it is written, so a save killed on
// the way (a kill, a power cut) leaves nothing in the folder; Commit flushes
// it to the disk, gives it the first of the target's temporary names that no
// file holds, closes it and renames it over the target in one step, so that a
// fault at any step leaves the old file or the complete new one, and the
// temporary file never outlives the save. The temporary names carry the
// program's own mark, so no user's file is ever taken for one, and none is
// the target's own. Where the file system makes no unnamed file the temporary
// file has its name from the start; a file a save left under such a name, no
// writer holding it any more, goes at the next save of the same target, which
// looks its few names up. Where every name is held and not all by saves
// running now (another user laid files there), the save takes a name no one
// can foresee. The first save in a folder in a process lists the folder once
// for the files that saves of the build before left (their names carry the
// number of their process) and removes those of processes no longer running;
// no later save there lists it.
//
// The temporary file is never readable by more users than the file it
// replaces, from its first byte: it is made owner-only and given the old
// file's mode (and group, where we may set it), its extended attributes and
// access list (no more and no fewer: a list the folder gives a new file goes
// where the old file had none) before anything is written; a file system
// that holds no attributes takes the file without them. The set-user and
// set-group bits come last, once the content is written.
//
// A target that did not exist yet gets the mode NewFile asks for: as the
// process's umask makes files, owner-only for files that hold names and
// settings, or a program's mode. A replaced file keeps its owner where the
// process may set it (root may), and its group where it may set that or the
// folder gave it already (a folder shared through its group, setgid). Where
// the group could not be kept, the new group gets the old file's others'
// bits in place of the old group's: its members used the file as others
// before, and keep just that (a file of mode 0666 stays 0666, 0640 becomes 0600).
//
// A file the user may not write is not written (5). A caller that read the
// file gives Begin what it saw (FileStamp, files.h); the save then refuses
// with kErrFileChanged, at Begin and again just before the rename, when the
// target is no longer that file: another file put in its place, the file
// changed, or a file made where none was when the caller looked. So what
// another program wrote since the read is never dropped unseen.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "foundation/files.h"

// Saves of one file that may run at once, each under a temporary name of its
// own beside it; one more, while they all run, fails with 80.
inline constexpr int kSaveSlots = 8;

// The slot-th temporary name of a save of dest (from 1 to kSaveSlots), in its
// folder, that the system accepts whenever it accepts dest: a long name is
// shortened so that the temporary name is no longer than the name it stands
// for, and never is that name.
std::string TempBeside(const std::string& dest, int slot);

// The permission bits of a file that a save creates, less the umask: as files
// are made, owner-only, a program's, or any other bits given. A program that
// replaces one keeps its mode and stays executable by its owner.
enum class NewFile : std::uint32_t { kAsMade = 0666, kOwnerOnly = 0600, kProgram = 0755 };

// "Файл изменен другой программой после чтения": the save would have dropped
// what another program wrote since the caller read the file.
inline constexpr std::uint32_t kErrFileChanged = 400022;
// "Файл назначения не является обычным файлом (канал, устройство или сокет)":
// what stands at the name is not a file to replace.
inline constexpr std::uint32_t kErrNotAFile = 400025;

// One save of a user's file, from Begin to Commit; dropped when not committed.
class FileSave {
 public:
  FileSave() = default;
  FileSave(const FileSave&) = delete;
  FileSave& operator=(const FileSave&) = delete;
  ~FileSave() { Drop(); }

  // Before Begin: the new file holds no permission bits beyond these, whatever
  // the old file had (a copy is open to no more users than the file it copies).
  void Within(std::uint32_t bits) { within_ = bits; }
  // Before Begin: a new file takes the access list of the file open at
  // source (a copy is open to the users its source is open to, no others).
  void ListOf(FHANDLE source) { listOf_ = source; }
  // Follows dest's links to the target and opens a new temporary file beside
  // it, with the target's mode; false with the system's code in err (3 when
  // the folder a link leads to is away, 123 for a link the system names in a
  // way this program cannot, the code of ELOOP past 40 links, 5 for a folder,
  // a file the user may not write or a link or file another user laid in a
  // sticky folder open to all, kErrNotAFile for a FIFO, a device or a socket,
  // kErrFileChanged when it is no longer seen).
  bool Begin(const std::string& dest, std::uint32_t& err, NewFile fresh = NewFile::kAsMade,
             const FileStamp* seen = nullptr);
  // The temporary file, open for writing; a writer that opens it by name (a
  // library) may do so too, by the name Temp gives, and must have closed its
  // own handle before Commit.
  FHANDLE Handle() const { return h_; }
  const std::string& Temp() const { return open_; }
  // The file the save replaces: dest, or where its links lead.
  const std::string& Target() const { return target_; }
  // Flushes, closes and renames the temporary file over the target; false with
  // the system's code, the target as it was and the temporary file gone.
  bool Commit(std::uint32_t& err);
  // After Commit: the stamp of the file now at the target, what the caller
  // gives the next save of it.
  const FileStamp& Saved() const { return saved_; }
  // Closes and removes the temporary file of a save that will not be committed.
  void Drop();

 private:
  FHANDLE h_ = kBadHandle;
  FFolder dir_;                // the target's folder, held from Begin to the end
  std::string target_, leaf_;  // the file the save replaces, its name in dir_
  std::string temp_;           // the temporary file's name in dir_, once it has one
  std::string open_;           // the name a writer opens the temporary file by
  bool named_ = false;         // temp_ names the file in the folder
  FHANDLE listOf_ = kBadHandle;
  FileStamp seen_, saved_;
  bool expect_ = false;  // seen_ holds what the caller saw
  std::uint32_t within_ = 07777;
  std::uint32_t mode_ = 0;  // the bits the new file ends with
};

// The whole of text as dest's new content, through FileSave. seen, when
// given, is what the caller saw of dest, and takes the new file's stamp.
bool ReplaceFileText(const std::string& dest, std::string_view text, std::uint32_t& err,
                     NewFile fresh = NewFile::kAsMade, FileStamp* seen = nullptr);
// Copies source over target through FileSave; a new target takes source's mode
// and access list.
// seen, when given, is what the caller saw of target, as for a save: an empty
// stamp copies only to a name that nothing holds (kErrFileChanged otherwise).
bool FCopy(const std::string& source, const std::string& target, const FileStamp* seen = nullptr);
