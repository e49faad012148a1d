// The machine's settings taken from the running process.
#include <unistd.h>

#include <climits>
#include <cstring>

#include "dos/host/host_dos.h"

namespace dos::host {

HostConfig HostConfig::FromProcess(int argc, char** argv, char** envp) {
  HostConfig c;
  static constexpr char kPrefix[] = "TARNWICK_DRIVE_";
  constexpr size_t kLen = sizeof kPrefix - 1;
  for (char** e = envp; e && *e; ++e) {
    std::string s(*e);
    c.environment.push_back(s);
    // TARNWICK_DRIVE_<L>=folder
    if (s.size() > kLen + 2 && s.compare(0, kLen, kPrefix) == 0 && s[kLen + 1] == '=' &&
        s[kLen] >= 'A' && s[kLen] <= 'Z') {
      // In TARNWICK_DRIVE_S=/srv the prefix takes 15 characters, so the letter is at index 15, the
      // equals sign at 16 and the folder starts at 17.
      std::string folder = s.substr(kLen + 2);
      // If a letter is set twice, the later entry replaces the earlier one.
      if (!folder.empty()) c.drives[s[kLen]] = folder;
    }
  }
  char buf[PATH_MAX];
  // When getcwd fails, the working directory keeps its default.
  if (::getcwd(buf, sizeof buf)) c.working_directory = buf;
  for (int i = 1; i < argc; ++i) c.arguments.emplace_back(argv[i]);
  return c;
}

}  // namespace dos::host
