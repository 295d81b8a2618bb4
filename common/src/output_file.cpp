/*
 * Writes output so that a regular file shows up at its path only once it is complete. Open
 * resolves the path and either opens a character device in place or creates a temporary file
 * beside the target. Write gathers bytes in buffer_, and Commit flushes them, closes the
 * descriptor and renames the temporary over the target. The first error stays in error_, and
 * failed_ makes later writes fail too, so Commit's result covers them all. An object destroyed
 * before Commit goes through Abandon, which removes the temporary and leaves the old file alone.
 */
#include "common/output_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <vector>

namespace outfile {
namespace {

// An err of 0 is reported as EIO, so that a failure never reads as success.
std::string Reason(int err) { return std::strerror(err != 0 ? err : EIO); }

std::string Folder(const std::string& path) {
  const std::size_t slash = path.rfind('/');
  if (slash == std::string::npos) return ".";
  if (slash == 0) return "/";
  return path.substr(0, slash);
}

std::string BaseName(const std::string& path) {
  const std::size_t slash = path.rfind('/');
  return slash == std::string::npos ? path : path.substr(slash + 1);
}

// The mask can only be read by setting it, hence the second call to restore it. A mask of 022
// gives 0644.
mode_t NewFileMode() {
  const mode_t mask = ::umask(0);
  ::umask(mask);
  return 0666 & ~mask;
}

}  // namespace

std::unique_ptr<OutputFile> OutputFile::Open(const std::string& path, std::string& error) {
  auto refuse = [&](const std::string& why) {
    error = "cannot write " + path + ": " + why;
    return nullptr;
  };
  if (path.empty()) return refuse("no file name");

  std::string target = path;
  struct stat st;
  bool exists = false;
  if (::lstat(path.c_str(), &st) == 0) {
    exists = true;
    // Renaming onto a link would replace the link itself, so the file behind it becomes the target
    // and st is filled again from that file.
    if (S_ISLNK(st.st_mode)) {
      char* resolved = ::realpath(path.c_str(), nullptr);
      if (resolved == nullptr) return refuse("a symbolic link to nothing (" + Reason(errno) + ")");
      target = resolved;
      std::free(resolved);
      if (::stat(target.c_str(), &st) != 0) return refuse(Reason(errno));
    }
  } else if (errno != ENOENT) {
    return refuse(Reason(errno));
  }

  if (exists && S_ISCHR(st.st_mode)) {
    // A device: written in place. Opened without blocking (a printer that is off
    // must not hang the program), then switched back to blocking writes.
    const int fd = ::open(target.c_str(), O_WRONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
    if (fd < 0) return refuse(Reason(errno));
    const int flags = ::fcntl(fd, F_GETFL);
    if (flags >= 0) ::fcntl(fd, F_SETFL, flags & ~O_NONBLOCK);
    return std::unique_ptr<OutputFile>(new OutputFile(fd, target, "", path));
  }
  if (exists && S_ISDIR(st.st_mode)) return refuse("it is a folder (" + Reason(EISDIR) + ")");
  if (exists && !S_ISREG(st.st_mode)) {
    return refuse("it is neither a regular file nor a character device");
  }
  // A file that may not be written is not replaced either.
  if (exists && ::access(target.c_str(), W_OK) != 0) return refuse(Reason(errno));

  // The temporary sits in the target's own folder because rename cannot cross file systems:
  // "/tmp/a.txt" gives "/tmp/.a.txt.part-" and six characters.
  std::string pattern = Folder(target) + "/." + BaseName(target) + ".part-XXXXXX";
  std::vector<char> name(pattern.begin(), pattern.end());
  name.push_back('\0');
  const int fd = ::mkostemp(name.data(), O_CLOEXEC);
  if (fd < 0) return refuse(Reason(errno));
  // mkostemp creates the file with mode 0600, so the replaced file's permission bits, or those of
  // an ordinary new file, are set explicitly.
  const mode_t mode = exists ? (st.st_mode & 07777) : NewFileMode();
  if (::fchmod(fd, mode) != 0) {
    // Saved first, since close and unlink may change errno.
    const int err = errno;
    ::close(fd);
    ::unlink(name.data());
    return refuse(Reason(err));
  }
  return std::unique_ptr<OutputFile>(new OutputFile(fd, target, name.data(), path));
}

OutputFile::OutputFile(int fd, std::string target, std::string temp, std::string shown)
    : fd_(fd), target_(std::move(target)), temp_(std::move(temp)), shown_(std::move(shown)) {}

OutputFile::~OutputFile() {
  if (!done_) Abandon();
}

bool OutputFile::Fail(const std::string& what, int err) {
  if (!failed_) error_ = what + " " + shown_ + ": " + Reason(err);
  failed_ = true;
  return false;
}

bool OutputFile::WriteOut(std::string_view bytes) {
  std::size_t done = 0;
  while (done < bytes.size()) {
    const ssize_t n = ::write(fd_, bytes.data() + done, bytes.size() - done);
    // A signal before any byte was written just repeats the call; a short write continues from
    // done.
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return Fail("cannot write", n < 0 ? errno : ENOSPC);
    done += static_cast<std::size_t>(n);
  }
  return true;
}

bool OutputFile::Write(std::string_view bytes) {
  if (failed_ || done_) return false;
  // A device gets every write as it comes (a printer prints the lines as they are
  // made); a file is written in pieces of kBufferBytes, since nobody sees it before it
  // is put in place.
  if (IsDevice()) return WriteOut(bytes);
  if (buffer_.size() + bytes.size() <= kBufferBytes) {
    buffer_.append(bytes);
    return true;
  }
  // Earlier bytes must go out first to keep the order; a piece as large as the buffer then
  // bypasses it.
  if (!Flush()) return false;
  if (bytes.size() >= kBufferBytes) return WriteOut(bytes);
  buffer_.assign(bytes);
  return true;
}

bool OutputFile::Flush() {
  if (failed_) return false;
  const bool ok = WriteOut(buffer_);
  buffer_.clear();
  return ok;
}

bool OutputFile::Commit() {
  if (done_) return !failed_;
  if (!buffer_.empty()) Flush();
  done_ = true;
  // close can report a late write error, so it comes before the rename: after a failure the old
  // file stays.
  if (::close(fd_) != 0 && !failed_) Fail("cannot write", errno);
  fd_ = -1;
  if (temp_.empty()) return !failed_;
  if (!failed_ && ::rename(temp_.c_str(), target_.c_str()) != 0) Fail("cannot replace", errno);
  if (failed_) ::unlink(temp_.c_str());
  return !failed_;
}

void OutputFile::Abandon() {
  if (done_) return;
  done_ = true;
  if (fd_ >= 0) ::close(fd_);
  fd_ = -1;
  if (!temp_.empty()) ::unlink(temp_.c_str());
}

bool WriteWholeFile(const std::string& path, std::string_view content, std::string& error) {
  std::unique_ptr<OutputFile> file = OutputFile::Open(path, error);
  if (!file) return false;
  if (file->Write(content) && file->Commit()) return true;
  error = file->Error();
  return false;
}

}  // namespace outfile
