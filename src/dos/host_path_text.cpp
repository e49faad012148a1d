/*
 * Splits slash paths into components and finds the mapped drive whose folder holds them.
 * CanonicalComponents resolves links by way of the splitting and joining functions;
 * DriveHoldingComponents compares resolved drive folders with such a list, and its depth marks
 * where the rest below the drive's folder begins. The refusal sentences share one piece of mapping
 * advice.
 */
#include "dos/host_path_text.h"

#include <algorithm>
#include <utility>

namespace dos {
namespace {

std::string MapAdvice(const std::string& host) {
  return "map a drive letter to the folder (TARNWICK_DRIVE_S=" + host + ") and give S:";
}

}  // namespace

std::vector<std::string> SlashComponents(const std::string& path) {
  std::vector<std::string> parts;
  size_t from = 0;
  while (from <= path.size()) {
    size_t to = path.find('/', from);
    if (to == std::string::npos) to = path.size();
    std::string part = path.substr(from, to - from);
    if (part == "..") {
      // At the root there is nothing to take away, so "/../a" gives just "a".
      if (!parts.empty()) parts.pop_back();
    } else if (!part.empty() && part != ".") {
      parts.push_back(std::move(part));
    }
    from = to + 1;
  }
  return parts;
}

std::string JoinSlashComponents(const std::vector<std::string>& parts, size_t from, size_t to) {
  std::string out;
  for (size_t k = from; k < to; ++k) out += "/" + parts[k];
  return out.empty() ? "/" : out;
}

std::vector<std::string> CanonicalComponents(const std::string& path, const RealPathOf& real) {
  std::vector<std::string> parts = SlashComponents(path);
  // Tries the longest prefix first, down to "/" at zero; testing before the decrement keeps the
  // unsigned count from wrapping inside the loop. If "/a/b/new" fails but "/a/b" resolves to "/c",
  // the result is "c", "new".
  for (size_t exists = parts.size() + 1; exists-- > 0;) {
    const std::string resolved = real(JoinSlashComponents(parts, 0, exists));
    if (resolved.empty()) continue;
    std::vector<std::string> out = SlashComponents(resolved);
    out.insert(out.end(), parts.begin() + static_cast<std::ptrdiff_t>(exists), parts.end());
    return out;
  }
  return parts;
}

char DriveHoldingComponents(const std::map<char, std::string>& drives,
                            const std::vector<std::string>& parts, const RealPathOf& real,
                            size_t& depth) {
  char letter = 0;
  depth = 0;
  for (const auto& [drive, folder] : drives) {
    const std::string resolved = real(folder);
    if (resolved.empty()) continue;
    const std::vector<std::string> root = SlashComponents(resolved);
    // The size test keeps std::equal within parts. Testing letter lets a folder of "/" win with
    // depth 0, and on equal depth the earlier letter stays.
    if (root.size() > parts.size() || (letter != 0 && root.size() <= depth)) continue;
    if (std::equal(root.begin(), root.end(), parts.begin())) {
      letter = drive;
      depth = root.size();
    }
  }
  return letter;
}

std::string NoDriveRefusal(const std::string& host) {
  return "No drive letter holds " + host + ": " + MapAdvice(host) + ".";
}

std::string NoDosNameRefusal(const std::string& host, const std::string& name) {
  return "Cannot take " + host + ": the name \"" + name +
         "\" has no DOS name that leads back to it; " + MapAdvice(host) + ".";
}

std::string OtherFolderRefusal(const std::string& host, const std::string& dos_path) {
  return "Cannot take " + host + ": its DOS path " + dos_path + " names another folder; " +
         MapAdvice(host) + ".";
}

}  // namespace dos
