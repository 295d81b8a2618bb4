// `ravost batch` in the ravost executable: the batch reads its cases with simdjson, a
// shared C++ library, so it is built into a helper program of its own, ravost-batch, and
// ravost hands the command to it with execv: the same arguments, the same process, its
// standard input, output and error, its exit status. ravost itself then links no shared
// C++ library and starts without loading the C++ runtime.
//
// The helper is looked for only beside the running executable (the build tree) and where
// the installation puts it relative to bin/ (RAVOST_BATCH_HELPER_FROM_BIN), never through
// PATH, the environment or anything the user gives.

#include <cerrno>
#include <cstring>
#include <iostream>
#include <string>

#include "common/process.h"
#include "ravost/cli/cli.h"

namespace ravost::cli {
namespace {

constexpr const char* kHelperFile = "ravost-batch";

}  // namespace

int RunBatchHelper(int /*argc*/, char** argv) {
  const std::string folder = common::ExecutableFolder();
  if (folder.empty()) {
    std::cerr << "ravost batch: the folder of the running program is not known (/proc/self/exe: "
              << std::strerror(errno) << "), so " << kHelperFile << " cannot be found\n";
    return 2;
  }
  const std::string tried = common::ExecFirstOf(
      {folder + "/" + kHelperFile, folder + "/" + RAVOST_BATCH_HELPER_FROM_BIN + "/" + kHelperFile}, argv);
  std::cerr << "ravost batch: the batch program cannot be run (" << tried << ")\n";
  return 2;
}

}  // namespace ravost::cli
