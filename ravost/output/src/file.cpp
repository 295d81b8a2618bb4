#include "ravost/output/file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <vector>

namespace ravost::output {

Destination::Destination(int fd, bool own, std::string target, std::string temp)
    : fd_(fd), own_(own), target_(std::move(target)), temp_(std::move(temp)) {}

Destination::~Destination() {
  if (!done_) Abandon();
}

std::unique_ptr<Destination> Destination::Open(const std::string& path, std::string& error) {
  if (path == "-") return std::unique_ptr<Destination>(new Destination(STDOUT_FILENO, false, "-", ""));
  if (path.empty()) {
    error = "the output file name is empty";
    return nullptr;
  }
  struct stat st {};
  const bool exists = ::stat(path.c_str(), &st) == 0;
  if (exists && S_ISDIR(st.st_mode)) {
    error = "cannot write " + path + ": it is a folder";
    return nullptr;
  }
  if (exists && !S_ISREG(st.st_mode)) {
    const int fd = ::open(path.c_str(), O_WRONLY | O_CLOEXEC);
    if (fd < 0) {
      error = "cannot write " + path + ": " + std::strerror(errno);
      return nullptr;
    }
    return std::unique_ptr<Destination>(new Destination(fd, true, path, ""));
  }
  // A temporary name beside the target: the rename stays within one file system.
  std::vector<char> name(path.begin(), path.end());
  const char suffix[] = ".partXXXXXX";
  name.insert(name.end(), suffix, suffix + sizeof suffix);
  const int fd = ::mkostemp(name.data(), O_CLOEXEC);
  if (fd < 0) {
    error = "cannot write " + path + ": " + std::strerror(errno);
    return nullptr;
  }
  // The permissions a new file would get (mkstemp gives 0600).
  const mode_t mask = ::umask(0);
  ::umask(mask);
  ::fchmod(fd, exists ? (st.st_mode & 07777) : (0666 & ~mask));
  return std::unique_ptr<Destination>(new Destination(fd, true, path, name.data()));
}

bool Destination::Fail(std::string what, int err) {
  if (!failed_) error_ = what + " " + (target_ == "-" ? "standard output" : target_) + ": " + std::strerror(err);
  failed_ = true;
  return false;
}

bool Destination::Write(std::string_view bytes) {
  if (failed_) return false;
  while (!bytes.empty()) {
    const ssize_t n = ::write(fd_, bytes.data(), bytes.size());
    if (n < 0) {
      if (errno == EINTR) continue;
      return Fail("cannot write", errno);
    }
    bytes.remove_prefix(static_cast<std::size_t>(n));
  }
  return true;
}

bool Destination::Commit() {
  if (done_) return !failed_;
  done_ = true;
  if (own_ && ::close(fd_) != 0 && !failed_) Fail("cannot write", errno);
  own_ = false;
  if (failed_) {
    if (!temp_.empty()) ::unlink(temp_.c_str());
    return false;
  }
  if (!temp_.empty() && ::rename(temp_.c_str(), target_.c_str()) != 0) {
    Fail("cannot put in place", errno);
    ::unlink(temp_.c_str());
    return false;
  }
  return true;
}

void Destination::Abandon() {
  done_ = true;
  if (own_) ::close(fd_);
  own_ = false;
  if (!temp_.empty()) ::unlink(temp_.c_str());
}

bool WriteOutput(const std::string& path, std::string_view bytes, std::string& error) {
  auto out = Destination::Open(path, error);
  if (!out) return false;
  if (!out->Write(bytes) || !out->Commit()) {
    error = out->error();
    return false;
  }
  return true;
}

}  // namespace ravost::output
