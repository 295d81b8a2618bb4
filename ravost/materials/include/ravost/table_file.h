// Where range tables and setups are written: a small interface so that tests can fake
// a disk that fails, with the real one writing plain files by the name the user typed.
#pragma once

#include <memory>
#include <string>
#include <string_view>

namespace ravost {

// An open table file. Every write records its error status; CheckError reports
// whether any operation failed since the last check (and clears the record), as the
// table writer checks after each row.
class TableFile {
 public:
  virtual ~TableFile() = default;
  // Writes `line` followed by carriage return and line feed.
  virtual void WriteLine(std::string_view line) = 0;
  // Writes `bytes` as they are.
  virtual void WriteText(std::string_view bytes) = 0;
  virtual bool CheckError() = 0;
  // Ends the file; a failure to finish it (or to put it in place) is reported by the
  // next CheckError.
  virtual void Close() = 0;
};

// A typed (code page 437) file name in UTF-8, as the file system spells it.
std::string FileNameToUtf8(std::string_view typed);

class TableFileSystem {
 public:
  virtual ~TableFileSystem() = default;
  // Creates the file `name`, or truncates it; nullptr when that fails.
  virtual std::unique_ptr<TableFile> Create(const std::string& name) = 0;
  // Where a relative name lands, for the help panel (the current folder).
  virtual std::string Folder() const = 0;
};

// Plain files opened by the name as typed (relative names in the current directory),
// no shell and no added extension. The typed name is code page 437 text, the console's,
// and is opened as its UTF-8 spelling. A regular file is written under a temporary name
// and put in place at Close when every line was written; a character device is written
// directly; anything else (a folder, a FIFO) cannot be created.
class PosixTableFileSystem final : public TableFileSystem {
 public:
  std::unique_ptr<TableFile> Create(const std::string& name) override;
  std::string Folder() const override;
};

}  // namespace ravost
