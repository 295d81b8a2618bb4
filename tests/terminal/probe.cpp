// A small program for the tmux tests: shows the sample picture through the terminal
// session and writes what happens to a log file: "shown small=0|1" after each screen
// update, "key ASCII SCAN" for each key. 'n' changes a cell, 'q' ends. Keys typed while
// the terminal is too small are dropped, as the presenter does.
#include <fcntl.h>
#include <unistd.h>

#include <cstdio>
#include <string>

#include "fake_view.h"
#include "terminal/session.h"

namespace {

int g_log = -1;

void Log(const std::string& line) {
  std::string text = line + "\n";
  [[maybe_unused]] ssize_t n = ::write(g_log, text.data(), text.size());
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: %s LOGFILE\n", argv[0]);
    return 2;
  }
  g_log = ::open(argv[1], O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0644);
  if (g_log < 0) {
    std::perror(argv[1]);
    return 2;
  }
  std::string error;
  auto session = pc::term::Session::Open(0, 1, "probe", error);
  if (!session) {
    Log("error " + error);
    return 1;
  }
  termtest::FakeView view(termtest::kSampleCols, termtest::kSampleRows);
  termtest::DrawSample(view);
  for (;;) {
    session->Present(view);
    Log(std::string("shown small=") + (session->TooSmall() ? "1" : "0"));
    std::vector<pc::Key> keys;
    if (session->Read(-1, keys) == pc::term::Session::Input::Closed) return 3;
    if (session->TooSmall()) continue;
    for (const pc::Key& key : keys) {
      Log("key " + std::to_string(key.ascii) + " " + std::to_string(key.scan));
      if (key.ascii == 'n') view.Put(2, 4, U"changed", 13);
      if (key.ascii == 'q') return 0;
    }
  }
}
