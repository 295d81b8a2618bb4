// The running program's own executable, and helper programs run in its place.
#pragma once

#include <string>
#include <vector>

namespace common {

// The folder of the running executable (/proc/self/exe), empty when it cannot be read
// (errno says why).
std::string ExecutableFolder();

// Runs the first of `places` that can be run in the place of this process (execv, with
// `argv`). Returns only when none could, with each place and its reason:
// "PLACE: reason; PLACE: reason".
std::string ExecFirstOf(const std::vector<std::string>& places, char** argv);

}  // namespace common
