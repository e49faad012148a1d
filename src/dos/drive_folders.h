// The built-in DIR's view of a machine written over a host (DriveDos):
// folders by the machine's paths, and the files of a folder as the machine
// sees them, its own made files among them as if they stood there (the list
// file lists itself). Which host files count, and why one is left for a
// later pass, is the host's part (ListFiles).
#pragma once

#include <set>
#include <string>
#include <vector>

#include "dos/dir_runner.h"
#include "dos/dos_wildcard.h"
#include "dos/drive_dos.h"

namespace dos {

template <class Machine>
class DriveFolders final : public DirFolders {
 public:
  explicit DriveFolders(Machine& machine) : machine_(machine) {}

  char current_drive() override { return machine_.paths.current_drive(); }
  bool current_directory(std::string& dir) override {
    if (machine_.paths.CurrentDirectory(dir)) return true;
    machine_.CurrentFolderUnread();
    return false;
  }
  bool is_folder(const std::string& directory) override {
    typename Machine::Folder folder{};
    char drive = 0;
    return machine_.paths.ResolveFolder(directory, folder, drive) == 0;
  }
  bool list(const std::string& directory, const std::string& pattern,
            std::vector<ListedFile>& files) override {
    typename Machine::Folder folder{};
    char drive = 0;
    if (machine_.paths.ResolveFolder(directory, folder, drive) != 0) {
      machine_.ListingFailed(directory);
      return false;
    }
    // A host file under the name of a made file gives way to it.
    std::set<std::string> own_names;
    for (const NewFile* file : machine_.made.InFolder(machine_.FolderToken(folder))) {
      if (!MatchDosPattern(pattern, file->name)) continue;
      own_names.insert(file->name);
      DriveEntry entry;
      const bool known = file->has_body() && machine_.BodyEntry(*file, entry);
      files.push_back({known ? entry.modified_ns : file->bodiless_ns(), file->name});
    }
    return machine_.ListFiles(directory, folder, pattern, own_names, files);
  }
  void keep_listing_failure(const Cause& cause) override { machine_.listing_failed = cause; }
  void folder_missing(const std::string& directory) override { machine_.ListingFailed(directory); }

 private:
  Machine& machine_;
};

}  // namespace dos
