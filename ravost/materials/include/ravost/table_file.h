// Where range tables are written: a small interface so that tests can fake a disk
// that fails, with the real one writing plain files by the name the user typed.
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
  virtual bool CheckError() = 0;
  virtual void Close() = 0;
};

class TableFileSystem {
 public:
  virtual ~TableFileSystem() = default;
  // Creates the file `name`, or truncates it; nullptr when that fails.
  virtual std::unique_ptr<TableFile> Create(const std::string& name) = 0;
};

// Plain files opened by the name exactly as given (relative names in the current
// directory), no shell and no added extension; each line goes to the file at once.
class PosixTableFileSystem final : public TableFileSystem {
 public:
  std::unique_ptr<TableFile> Create(const std::string& name) override;
};

}  // namespace ravost
