// `ravost batch` in the ravost executable: the batch reads its cases with simdjson, a
// shared C++ library, so it is built into a helper program of its own, ravost-batch, and
// ravost hands the command to it with execv: the same arguments, the same process, its
// standard input, output and error, its exit status. ravost itself then links no shared
// C++ library and starts without loading the C++ runtime.
//
// The helper is looked for only beside the running executable (the build tree) and where
// the installation puts it relative to bin/ (RAVOST_BATCH_HELPER_FROM_BIN), never through
// PATH, the environment or anything the user gives.
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstring>
#include <iostream>
#include <string>

#include "ravost/cli/cli.h"

namespace ravost::cli {
namespace {

constexpr const char* kHelperFile = "ravost-batch";

std::string ExecutableFolder() {
  char path[PATH_MAX];
  const ssize_t n = ::readlink("/proc/self/exe", path, sizeof path - 1);
  if (n <= 0) return {};
  const std::string exe(path, static_cast<std::size_t>(n));
  const std::size_t slash = exe.rfind('/');
  return slash == std::string::npos ? std::string() : exe.substr(0, slash);
}

}  // namespace

int RunBatchHelper(int /*argc*/, char** argv) {
  const std::string folder = ExecutableFolder();
  if (folder.empty()) {
    std::cerr << "ravost batch: the folder of the running program is not known (/proc/self/exe: "
              << std::strerror(errno) << "), so " << kHelperFile << " cannot be found\n";
    return 2;
  }
  std::string tried;
  for (const std::string& place :
       {folder + "/" + kHelperFile, folder + "/" + RAVOST_BATCH_HELPER_FROM_BIN + "/" + kHelperFile}) {
    ::execv(place.c_str(), argv);  // returns only when the helper cannot be run
    tried += (tried.empty() ? "" : "; ") + place + ": " + std::strerror(errno);
  }
  std::cerr << "ravost batch: the batch program cannot be run (" << tried << ")\n";
  return 2;
}

}  // namespace ravost::cli
