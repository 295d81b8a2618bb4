// kintab's command line, whole: the options, the `reaction` and `ratios` commands, and
// the interactive dialogue when no command is given. Returns the exit status.
#pragma once

namespace kintab {

int RunCommandLine(int argc, char** argv);

}  // namespace kintab
