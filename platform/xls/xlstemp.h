// The writing library's temporary files, made here. While a workbook is
// written the library keeps its files in temporary files it asks lxw_tmpfile
// for: the sheet's rows as they stream, then each part of the package, the
// sheet's whole text again among them. It never checks its writes to them,
// so a temporary folder that fills up would give a workbook cut short. This
// unit defines lxw_tmpfile in the program, where the dynamic linker binds the
// library's calls to it, and every such file becomes one of ours: a work file
// with no name in any folder (OpenPrivateTmpFile) holding its bytes deflated,
// each write checked, the first failure kept for the workbook it belongs to.
//
//   XlsTemp temp;                      // one per workbook; closes what the library left open
//   options.tmpdir = temp.Key();       // the workbook's files are temp's
//   ... workbook_close(wb) ...
//   if (temp.Err()) ...                // the system's code of a failed write
//
// A file is written from its start and read back from its start, once, as
// the library does; what it has read goes back to the disk as it reads, so
// the sheet's text stands in the temporary folder about once, deflated. Any
// other seek, or a second read of a file given back, fails the file, and so
// the save. A workbook made without an XlsTemp (a benchmark of the library
// alone) keeps the library's own files.
#pragma once

#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

// The temporary files of one workbook's save and the first failure among them.
class XlsTemp {
 public:
  // How much of a file read through goes back to the disk at a time.
  static constexpr std::int64_t kFreeStep = std::int64_t{4} << 20;

  // freeStep: the step above; tests give a small one, so that a file of a
  // few steps is read back across many of them.
  explicit XlsTemp(std::int64_t freeStep = kFreeStep);
  ~XlsTemp();
  XlsTemp(const XlsTemp&) = delete;
  XlsTemp& operator=(const XlsTemp&) = delete;

  // What the library is given as its temporary folder: it names this object.
  char* Key() { return key_.data(); }
  // The first failure of one of the files, the system's code; 0 when none failed.
  std::uint32_t Err() const { return err_; }
  // How many files the library took from here.
  int Files() const { return files_; }
  std::int64_t FreeStep() const { return freeStep_; }

  // For the files: the first failure is the one kept.
  void Fail(std::uint32_t err) {
    if (err_ == 0) err_ = err;
  }
  void Opened(std::FILE* f) {
    ++files_;
    open_.push_back(f);
  }
  void Closed(std::FILE* f) { std::erase(open_, f); }

  // The object a key names, or null.
  static XlsTemp* Find(const char* key);

 private:
  std::string key_;
  std::int64_t freeStep_;
  std::uint32_t err_ = 0;
  int files_ = 0;
  std::vector<std::FILE*> open_;  // files the library has not closed (it leaves some on a failure)
};
