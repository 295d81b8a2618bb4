// The interactive ravost in the web page: the program on the machine, the page as host.
#include <emscripten.h>
#include <sys/stat.h>
#include <unistd.h>

#include <exception>

#include "ravost/shell.h"
#include "web/page_host.h"

int main() {
  // Table files are written into the current folder: a folder of their own, which the
  // page offers for download (emscripten starts with a umask of 0777, which would leave
  // them unreadable).
  ::umask(022);
  ::mkdir("/home/web_user/files", 0755);
  if (::chdir("/home/web_user/files") != 0) EM_ASM({ console.error("ravost: no folder for the files"); });
  pc::web::PageHost host;
  int status = 0;
  {
    pc::Machine machine(host);
    try {
      status = ravost::StartUp(machine);
    } catch (const pc::RunStopped& stop) {
      status = stop.status;
    } catch (const std::exception& e) {
      EM_ASM({ console.error("ravost: " + UTF8ToString($0)); }, e.what());
      status = 70;
    }
    host.Finish(machine, status);
  }
  return status;
}
