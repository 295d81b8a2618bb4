// The window presenter of a fully static program: the window is shown by the helper
// program NAME-window (the same program linked dynamically, which loads the window
// plugin), run in the place of this one with the same arguments, the same process, its
// standard streams and its exit status (see platform/presenters.h).
//
// The helper is looked for only beside the running executable (the build tree) and in
// the helpers' folder relative to it (NT_HELPERS_FROM_BIN, as installed), never through
// PATH, the environment or anything the user gives.
#include <cerrno>
#include <cstring>
#include <string>

#include "common/process.h"
#include "platform/presenters.h"

namespace pc {

bool WindowInThisProgram(const std::string& name, char** argv, std::string& error) {
  const std::string helper = name + "-window";
  const std::string folder = common::ExecutableFolder();
  if (folder.empty()) {
    error = "the folder of the running program is not known (/proc/self/exe: " + std::string(std::strerror(errno)) +
            "), so " + helper + " cannot be found";
    return false;
  }
  error = "the window program cannot be run (" +
          common::ExecFirstOf({folder + "/" + helper, folder + "/" + NT_HELPERS_FROM_BIN + "/" + helper}, argv) + ")";
  return false;
}

// Never asked for: WindowInThisProgram has either handed the run over or given the
// reason why the window cannot be shown.
std::unique_ptr<InteractiveHost> MakeWindowHost(const std::string& title, std::string& error) {
  error = "the window of " + title + " is shown by " + title + "-window";
  return nullptr;
}

}  // namespace pc
