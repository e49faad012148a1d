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

namespace dos::host {
namespace {

std::vector<std::string> HostComponents(const std::string& path) {
  std::vector<std::string> parts;
  size_t from = 0;
  while (from <= path.size()) {
    size_t to = path.find('/', from);
    if (to == std::string::npos) to = path.size();
    std::string part = path.substr(from, to - from);
    if (part == "..") {
      if (!parts.empty()) parts.pop_back();
    } else if (!part.empty() && part != ".") {
      parts.push_back(std::move(part));
    }
    from = to + 1;
  }
  return parts;
}

std::string JoinComponents(const std::vector<std::string>& parts, size_t from, size_t to) {
  std::string out;
  for (size_t k = from; k < to; ++k) out += "/" + parts[k];
  return out.empty() ? "/" : out;
}

// The path with links resolved as far as it exists; the rest as written.
std::vector<std::string> Canonical(const std::string& path) {
  std::vector<std::string> parts = HostComponents(path);
  for (size_t exists = parts.size() + 1; exists-- > 0;) {
    const std::string real = RealPath(JoinComponents(parts, 0, exists));
    if (real.empty()) continue;
    std::vector<std::string> out = HostComponents(real);
    out.insert(out.end(), parts.begin() + static_cast<std::ptrdiff_t>(exists), parts.end());
    return out;
  }
  return parts;
}

std::string MapAdvice(const std::string& host) {
  return "map a drive letter to the folder (TARNWICK_DRIVE_S=" + host + ") and give S:";
}

}  // namespace

bool HostPaths::DosPathOf(const std::string& host, std::string& dos_path, std::string& refusal) {
  const std::vector<std::string> parts = Canonical(host);
  // The drive: the mapped folder that holds the path with the most
  // components of it.
  char letter = 0;
  size_t depth = 0;
  for (const auto& [drive, folder] : drives_) {
    const std::string real = RealPath(folder);
    if (real.empty()) continue;
    const std::vector<std::string> root = HostComponents(real);
    if (root.size() > parts.size() || (letter != 0 && root.size() <= depth)) continue;
    if (std::equal(root.begin(), root.end(), parts.begin())) {
      letter = drive;
      depth = root.size();
    }
  }
  if (letter == 0) {
    refusal = "No drive letter holds " + host + ": " + MapAdvice(host) + ".";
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
      refusal = "Cannot take " + host + ": the name \"" + name +
                "\" has no DOS name that leads back to it; " + MapAdvice(host) + ".";
      return false;
    }
    if (k > depth) dos_path += '\\';
    dos_path += form;
    folder = exists && S_ISDIR(st.st_mode) ? Hold(folder, name, st) : nullptr;
  }
  // A folder that is there must be the one the DOS path resolves to.
  struct stat target {};
  if (::stat(JoinComponents(parts, 0, parts.size()).c_str(), &target) == 0 &&
      S_ISDIR(target.st_mode)) {
    HeldFolder* resolved = nullptr;
    char drive = 0;
    if (ResolveFolder(dos_path, resolved, drive) != 0 || resolved->dev != target.st_dev ||
        resolved->ino != target.st_ino) {
      refusal = "Cannot take " + host + ": its DOS path " + dos_path + " names another folder; " +
                MapAdvice(host) + ".";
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
