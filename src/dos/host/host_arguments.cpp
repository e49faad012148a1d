// Host paths given as arguments: a user on the host types /var/spool/in, and
// the program sees the DOS path of the mapped drive that holds it.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "dos/dos_name.h"
#include "dos/host/host_calls.h"
#include "dos/host/host_dos.h"
#include "dos/host/host_dos_impl.h"
#include "dos/host/host_paths.h"
#include "dos/host_path_text.h"

namespace dos::host {

bool HostPaths::DosPathOf(const std::string& host, std::string& dos_path, std::string& refusal) {
  const std::vector<std::string> parts = CanonicalComponents(host, RealPath);
  size_t depth = 0;
  const char letter = DriveHoldingComponents(drives_, parts, RealPath, depth);
  if (letter == 0) {
    refusal = NoDriveRefusal(host);
    return false;
  }
  HeldFolder* folder = DriveRoot(letter);
  dos_path = std::string(1, letter) + ":\\";
  for (size_t k = depth; k < parts.size(); ++k) {
    const std::string& name = parts[k];
    std::string form;
    const bool has_form = HostNameForm(name, form);
    struct stat st {};
    const bool exists = folder && Calls().fstatat(folder->fd, name.c_str(), &st, 0) == 0;
    // The DOS name must lead back to this very entry: a long name's form
    // may find another one first.
    if (!has_form || (exists && cache_.Lookup(*folder, form, nullptr) != name)) {
      refusal = NoDosNameRefusal(host, name);
      return false;
    }
    if (k > depth) dos_path += '\\';
    dos_path += form;
    folder = exists && S_ISDIR(st.st_mode) ? Hold(folder, name, st) : nullptr;
  }
  // A folder that is there must be the one the DOS path resolves to.
  struct stat target {};
  if (::stat(JoinSlashComponents(parts, 0, parts.size()).c_str(), &target) == 0 &&
      S_ISDIR(target.st_mode)) {
    HeldFolder* resolved = nullptr;
    char drive = 0;
    if (ResolveFolder(dos_path, resolved, drive) != 0 || resolved->dev != target.st_dev ||
        resolved->ino != target.st_ino) {
      refusal = OtherFolderRefusal(host, dos_path);
      return false;
    }
  }
  return true;
}

void HostDos::TakeArguments() {
  if (config.arguments.empty()) return;
  std::string tail;
  for (const std::string& argument : config.arguments) {
    std::string text = argument;
    if (!argument.empty() && argument[0] == '/' && refusal.empty()) {
      if (paths.DosPathOf(argument, text, refusal)) {
        typed.emplace_back(text, argument);
      } else {
        text = argument;
      }
    }
    if (!tail.empty()) tail += ' ';
    tail += text;
  }
  config.command_tail = tail;
}

}  // namespace dos::host
