// The ravost command line: `ravost COMMAND ...` calculates and prints; `ravost` alone
// (or with only the interactive program's options) is the interactive program.
#pragma once

#include <string_view>

namespace ravost::cli {

// True when `word` names a command (range, stopping, table, stack, thickness, incident,
// punch, materials, batch).
bool IsCommand(std::string_view word);

// For a first argument that is neither a command nor an option: one line on standard
// error naming it and the commands; returns the exit status of a bad command line (2).
int UnknownCommand(std::string_view word);

// Runs `argv[1]` as a command with the rest of the arguments; returns the exit status:
// 0 done, 1 no answer (or some batch cases failed, or the output could not be written),
// 2 a bad command line.
int Run(int argc, char** argv);

// `ravost batch ...` as the ravost executable runs it: replaces the process with the
// helper ravost-batch (found beside the executable or where it is installed) given the
// same arguments; returns only when the helper cannot be run, with the message written
// and the exit status 2.
int RunBatchHelper(int argc, char** argv);

// The command list for the interactive program's --help.
const char* CommandSummary();

}  // namespace ravost::cli
