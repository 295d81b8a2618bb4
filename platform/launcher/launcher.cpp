#include "platform/launcher.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <CLI/CLI.hpp>
#include <cerrno>
#include <cstring>
#include <deque>
#include <exception>
#include <memory>
#include <fstream>
#include <iostream>
#include <iterator>
#include <sstream>

#include "platform/headless.h"
#include "platform/presenters.h"

namespace pc {

namespace {

constexpr int kUsageStatus = 2;    // bad options or an unreadable key file
constexpr int kFailureStatus = 1;  // no host could be made, a dump could not be written
constexpr int kInternalStatus = 70;

// Runs the program; a host that ends the run early gives the status. An exception
// leaves its text in `failure`, for the caller to report once the screen is given back.
int RunProgram(Machine& m, const Program& program, std::string& failure) {
  try {
    return program(m);
  } catch (const RunStopped& stop) {
    return stop.status;
  } catch (const std::exception& e) {
    failure = e.what();
    return kInternalStatus;
  }
}

// A key file holds what a person could type in a long session; more is a mistake
// (a device such as /dev/zero, or `yes` on a pipe).
constexpr std::size_t kMaxKeyFileBytes = std::size_t{1} << 20;

// Opens the key file ("-": standard input). A regular file is read and checked whole
// before the run, so that a malformed one runs nothing; a pipe or a device is read
// while the run goes on. False with a reason when it cannot be used.
bool OpenKeys(const std::string& path, std::vector<Key>& keys, std::unique_ptr<KeyFileStream>& stream,
              std::string& error) {
  const std::string name = path == "-" ? std::string("standard input") : "the key file " + path;
  const int fd = path == "-" ? STDIN_FILENO : ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) {
    error = "cannot read " + name + ": " + std::strerror(errno);
    return false;
  }
  stream = std::make_unique<KeyFileStream>(fd, path == "-" ? name : path, kMaxKeyFileBytes);
  struct stat st;
  if (::fstat(fd, &st) != 0) {
    error = "cannot read " + name + ": " + std::strerror(errno);
    return false;
  }
  if (S_ISDIR(st.st_mode)) {
    error = "cannot read " + name + ": " + std::strerror(EISDIR);
    return false;
  }
  if (!S_ISREG(st.st_mode)) return true;  // read as the run goes
  if (static_cast<std::uintmax_t>(st.st_size) > kMaxKeyFileBytes) {
    error = name + " has " + std::to_string(st.st_size) + " bytes; a key file holds at most " +
            std::to_string(kMaxKeyFileBytes);
    return false;
  }
  std::deque<Key> all;
  while (stream->More(all)) {
  }
  if (!stream->Error().empty()) {
    error = stream->Error();
    return false;
  }
  keys.assign(all.begin(), all.end());
  stream.reset();
  return true;
}

}  // namespace

int Launch(int argc, char** argv, const ProgramInfo& info, const Program& program) {
  CLI::App app{info.summary, info.name};
  app.set_version_flag("--version", info.name + " " + info.version, "Show the version and exit");
  if (!info.helpFooter.empty()) app.footer(info.helpFooter);

  std::string keysFile, screenshot, screenText, soundLog;
  bool terminal = false, window = false, noGraphics = false;
  auto* keysOpt = app.add_option("--keys", keysFile,
                                 "Run without a display, typing the keys of FILE (- for standard input); "
                                 "time passes at once")
                      ->type_name("FILE");
  auto* shotOpt = app.add_option("--screenshot", screenshot, "Headless: write the screen at the end as a PNG")
                      ->type_name("FILE.png");
  auto* textOpt = app.add_option("--screen-text", screenText,
                                 "Headless: write the screen at the end as UTF-8 text (- for standard output)")
                      ->type_name("FILE");
  auto* soundOpt = app.add_option("--sound-log", soundLog, "Headless: write every tone as \"HZ MS\" per line")
                       ->type_name("FILE");
  app.add_flag("--terminal", terminal, "Show the screen in this terminal");
  app.add_flag("--window", window, "Show the screen in a window");
  app.add_flag("--no-graphics", noGraphics, "Pretend that the machine has no graphics adapter");
  for (const ProgramOption& o : info.options) {
    if (o.value) app.add_option(o.name, *o.value, o.help)->type_name(o.typeName);
    else if (o.flag) app.add_flag(o.name, *o.flag, o.help);
  }
  try {
    app.parse(argc, argv);
  } catch (const CLI::ParseError& e) {
    return app.exit(e) == 0 ? 0 : kUsageStatus;
  }
  if (terminal + window + (keysOpt->count() > 0) > 1) {
    std::cerr << info.name << ": choose one of --keys, --terminal and --window\n";
    return kUsageStatus;
  }

  MachineOptions options;
  options.noGraphicsAdapter = noGraphics;
  const std::string& name = info.name;

  // Without a presenter option, a pipe on standard input means a scripted session.
  const bool fromPipe = !keysOpt->count() && !terminal && !window && !isatty(STDIN_FILENO);
  const bool headless = keysOpt->count() || fromPipe;
  const bool wantsDump = shotOpt->count() || textOpt->count() || soundOpt->count();
  if (wantsDump && !headless) {
    std::cerr << name << ": --screenshot, --screen-text and --sound-log need a headless run "
                 "(--keys FILE, or keys on standard input)\n";
    return kUsageStatus;
  }
  // When the window is shown by another program, the run goes there before anything is
  // read (a setup given as a pipe can be read only once); when that program cannot be
  // run, the run goes on as if the window presenter could not be loaded.
  bool windowHere = true;
  std::string windowHandOverError;
  if (!headless && (window || (!terminal && DisplayAnnounced())))
    windowHere = WindowInThisProgram(name, argv, windowHandOverError);
  if (info.prepare) {
    if (const int status = info.prepare(); status != 0) return status;
  }

  if (headless) {
    const std::string source = fromPipe ? "-" : keysFile;
    std::vector<Key> keys;
    std::unique_ptr<KeyFileStream> stream;
    std::string error;
    if (!OpenKeys(source, keys, stream, error)) {
      std::cerr << name << ": " << error << "\n";
      return kUsageStatus;
    }
    std::unique_ptr<HeadlessHost> host =
        stream ? std::make_unique<HeadlessHost>(*stream) : std::make_unique<HeadlessHost>(std::move(keys));
    Machine m(*host, options);
    std::string failure;
    const int status = RunProgram(m, program, failure);
    if (!failure.empty()) std::cerr << name << ": internal error: " << failure << "\n";
    if (stream && !stream->Error().empty()) {
      std::cerr << name << ": " << stream->Error() << "\n";
      return kUsageStatus;
    }
    bool ok = true;
    auto check = [&](bool written) {
      if (!written) {
        std::cerr << name << ": " << error << "\n";
        ok = false;
      }
    };
    if (shotOpt->count()) check(WriteScreenshot(m, screenshot, error));
    if (textOpt->count() || fromPipe) check(WriteTextFile(textOpt->count() ? screenText : "-", ScreenText(m), error));
    if (soundOpt->count()) check(WriteTextFile(soundLog, SoundLogText(m), error));
    return ok ? status : kFailureStatus;
  }

  std::unique_ptr<InteractiveHost> host;
  if (window) {
    std::string error = windowHandOverError;
    if (windowHere) host = MakeWindowHost(name, error);
    if (!host) {
      std::cerr << name << ": cannot open a window: " << error << "\n";
      return kFailureStatus;
    }
  } else if (terminal) {
    std::string error;
    host = MakeTerminalHost(name, error);
    if (!host) {
      std::cerr << name << ": cannot use the terminal: " << error << "\n";
      return kFailureStatus;
    }
  } else {
    std::string windowError = "no display announced (DISPLAY, WAYLAND_DISPLAY)", terminalError;
    if (!windowHere) windowError = windowHandOverError;
    else if (DisplayAnnounced()) host = MakeWindowHost(name, windowError);
    if (!host) host = MakeTerminalHost(name, terminalError);
    if (!host) {
      std::cerr << name << ": no way to show the screen: window: " << windowError << "; terminal: " << terminalError
                << "\n";
      return kFailureStatus;
    }
  }
  int status = kInternalStatus;
  std::string failure;
  {
    Machine m(*host, options);  // made after the host and gone before it
    status = RunProgram(
        m,
        [&](Machine& machine) {
          const int own = program(machine);
          host->Finish(machine);
          return own;
        },
        failure);
  }
  host.reset();  // gives the terminal or the window back
  if (!failure.empty()) {
    std::cerr << name << ": internal error: " << failure << "\n";
    return kInternalStatus;
  }
  return status;
}

}  // namespace pc
