// The machine's settings taken from the running process.
#include <unistd.h>

#include <climits>
#include <cstring>

#include "dos/host/host_dos.h"
#include "dos/mapped_drives.h"

namespace dos::host {

HostConfig HostConfig::FromProcess(int argc, char** argv, char** envp) {
  HostConfig c;
  for (char** e = envp; e && *e; ++e) {
    c.environment.emplace_back(*e);
    char letter = 0;
    std::string folder;
    // Where two variables map the same letter, the later one in `envp` wins. The variable itself
    // stays in the environment either way.
    if (DriveVariable<char>(c.environment.back(), false, letter, folder)) c.drives[letter] = folder;
  }
  char buf[PATH_MAX];
  // If getcwd fails, as for a deleted folder, the member keeps its default.
  if (::getcwd(buf, sizeof buf)) c.working_directory = buf;
  for (int i = 1; i < argc; ++i) c.arguments.emplace_back(argv[i]);
  return c;
}

}  // namespace dos::host
