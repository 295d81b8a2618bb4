#include "ravost/table_file.h"

#include <unistd.h>

#include <string>

#include "common/output_file.h"
#include "platform/cp437.h"

namespace ravost {
namespace {

// Lines go to the output at once; the file takes the place of an existing one only
// when every line was written (see outfile::OutputFile), so a failed write keeps the
// old table.
class PosixTableFile final : public TableFile {
 public:
  explicit PosixTableFile(std::unique_ptr<outfile::OutputFile> out) : out_(std::move(out)) {}

  void WriteLine(std::string_view line) override {
    std::string bytes(line);
    bytes += "\r\n";
    WriteText(bytes);
  }

  void WriteText(std::string_view bytes) override {
    if (!out_->Write(bytes)) failed_ = wroteBadly_ = true;
  }

  bool CheckError() override {
    const bool failed = failed_;
    failed_ = false;
    return failed;
  }

  void Close() override {
    if (closed_) return;
    closed_ = true;
    // A failure that the writes have not already reported: the close or the rename.
    if (!out_->Commit() && !wroteBadly_) failed_ = true;
  }

 private:
  std::unique_ptr<outfile::OutputFile> out_;
  bool failed_ = false;
  bool wroteBadly_ = false;
  bool closed_ = false;
};

}  // namespace

std::string FileNameToUtf8(std::string_view typed) {
  std::string name;
  for (const char c : typed) {
    const auto code = static_cast<std::uint8_t>(c);
    // ASCII, control bytes included, stays as it is; the rest is the code page's letter.
    pc::AppendUtf8(name, code < 0x80 ? char32_t{code} : pc::kCp437ToUnicode[code]);
  }
  return name;
}

std::unique_ptr<TableFile> PosixTableFileSystem::Create(const std::string& name) {
  if (name.empty()) return nullptr;
  std::string error;
  std::unique_ptr<outfile::OutputFile> out = outfile::OutputFile::Open(FileNameToUtf8(name), error);
  if (!out) return nullptr;
  return std::make_unique<PosixTableFile>(std::move(out));
}

std::string PosixTableFileSystem::Folder() const {
  std::string path(4096, '\0');
  if (!::getcwd(path.data(), path.size())) return "the current folder";
  path.resize(path.find('\0'));
  return path;
}

}  // namespace ravost
