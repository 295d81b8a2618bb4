#include "ravost/table_file.h"

#include <cerrno>
#include <fcntl.h>
#include <unistd.h>

#include <string>

namespace ravost {
namespace {

class PosixTableFile final : public TableFile {
 public:
  explicit PosixTableFile(int fd) : fd_(fd) {}
  ~PosixTableFile() override { Close(); }

  void WriteLine(std::string_view line) override {
    std::string bytes(line);
    bytes += "\r\n";
    if (!WriteAll(bytes)) failed_ = true;
  }

  bool CheckError() override {
    const bool failed = failed_;
    failed_ = false;
    return failed;
  }

  void Close() override {
    if (fd_ < 0) return;
    if (::close(fd_) != 0) failed_ = true;
    fd_ = -1;
  }

 private:
  bool WriteAll(const std::string& bytes) {
    if (fd_ < 0) return false;
    std::size_t done = 0;
    while (done < bytes.size()) {
      const ssize_t n = ::write(fd_, bytes.data() + done, bytes.size() - done);
      if (n < 0) {
        if (errno == EINTR) continue;
        return false;
      }
      if (n == 0) return false;
      done += static_cast<std::size_t>(n);
    }
    return true;
  }

  int fd_;
  bool failed_ = false;
};

}  // namespace

std::unique_ptr<TableFile> PosixTableFileSystem::Create(const std::string& name) {
  if (name.empty()) return nullptr;
  const int fd = ::open(name.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0666);
  if (fd < 0) return nullptr;
  return std::make_unique<PosixTableFile>(fd);
}

}  // namespace ravost
