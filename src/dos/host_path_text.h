// The text work of giving a host path ("/var/spool/in") as a DOS path
// ("S:\IN"): its components, the drive whose folder holds it with the most
// of them, and the sentences that refuse a path that has no DOS path of its
// own. Host paths here are of the slash kind.
#pragma once

#include <cstddef>
#include <functional>
#include <map>
#include <string>
#include <vector>

namespace dos {

// The path with every link resolved; empty when it does not resolve.
using RealPathOf = std::function<std::string(const std::string&)>;

// The components of a host path: "." left out, ".." taking the one before.
std::vector<std::string> SlashComponents(const std::string& path);

// Components [from, to) as an absolute host path ("/" for none).
std::string JoinSlashComponents(const std::vector<std::string>& parts, size_t from, size_t to);

// The components of the path with links resolved as far as it exists; the
// rest as written.
std::vector<std::string> CanonicalComponents(const std::string& path, const RealPathOf& real);

// The drive whose mapped folder (links resolved) holds the components with
// the most of them, and how many its folder takes; 0 when none holds them.
char DriveHoldingComponents(const std::map<char, std::string>& drives,
                            const std::vector<std::string>& parts, const RealPathOf& real,
                            size_t& depth);

// Why a host path is refused, with what to do instead.
std::string NoDriveRefusal(const std::string& host);
std::string NoDosNameRefusal(const std::string& host, const std::string& name);
std::string OtherFolderRefusal(const std::string& host, const std::string& dos_path);

}  // namespace dos
