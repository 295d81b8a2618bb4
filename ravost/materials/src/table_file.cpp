#include "ravost/table_file.h"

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
    if (code < 0x80) {
      name += c;  // ASCII, control bytes included, stays as it is
      continue;
    }
    const char32_t u = pc::kCp437ToUnicode[code];
    if (u < 0x800) {
      name += static_cast<char>(0xC0 | (u >> 6));
    } else {
      name += static_cast<char>(0xE0 | (u >> 12));
      name += static_cast<char>(0x80 | ((u >> 6) & 0x3F));
    }
    name += static_cast<char>(0x80 | (u & 0x3F));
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

}  // namespace ravost
