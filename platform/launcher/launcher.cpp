#include "platform/launcher.h"

#include <unistd.h>

#include <CLI/CLI.hpp>
#include <cerrno>
#include <cstring>
#include <exception>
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

bool ReadKeys(const std::string& path, std::string& text, std::string& error) {
  if (path == "-") {
    text.assign(std::istreambuf_iterator<char>(std::cin), std::istreambuf_iterator<char>());
    if (std::cin.bad()) {
      error = "cannot read the keys from standard input";
      return false;
    }
    return true;
  }
  std::ifstream in(path, std::ios::binary);
  if (!in) {
    error = "cannot read the key file " + path + ": " + std::strerror(errno);
    return false;
  }
  std::ostringstream all;
  all << in.rdbuf();
  text = all.str();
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

  if (headless) {
    const std::string source = fromPipe ? "-" : keysFile;
    std::string text, error;
    if (!ReadKeys(source, text, error)) {
      std::cerr << name << ": " << error << "\n";
      return kUsageStatus;
    }
    std::vector<Key> keys;
    if (!ParseKeyFile(text, keys, error)) {
      std::cerr << name << ": " << (source == "-" ? std::string("standard input") : source) << ": " << error << "\n";
      return kUsageStatus;
    }
    HeadlessHost host(std::move(keys));
    Machine m(host, options);
    std::string failure;
    const int status = RunProgram(m, program, failure);
    if (!failure.empty()) std::cerr << name << ": internal error: " << failure << "\n";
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
    std::string error;
    host = MakeWindowHost(name, error);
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
    if (DisplayAnnounced()) host = MakeWindowHost(name, windowError);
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
