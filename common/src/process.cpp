/*
 * Finds the folder of the running program, and replaces the process with the first program in a
 * list that can be run.
 */
#include "common/process.h"

#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstring>

namespace common {

std::string ExecutableFolder() {
  char path[PATH_MAX];
  const ssize_t n = ::readlink("/proc/self/exe", path, sizeof path - 1);
  if (n <= 0) return {};
  // readlink adds no terminating zero, so the length comes from n.
  const std::string exe(path, static_cast<std::size_t>(n));
  const std::size_t slash = exe.rfind('/');
  return slash == std::string::npos ? std::string() : exe.substr(0, slash);
}

std::string ExecFirstOf(const std::vector<std::string>& places, char** argv) {
  std::string tried;
  for (const std::string& place : places) {
    ::execv(place.c_str(), argv);  // returns only when the program cannot be run
    tried += (tried.empty() ? "" : "; ") + place + ": " + std::strerror(errno);
  }
  // Reached only when no place could be run.
  return tried;
}

}  // namespace common
