#include "dos/dir_runner.h"

#include <algorithm>

#include "dos/dir_command.h"

namespace dos {
namespace {

std::string JoinDos(const std::string& dir, const std::string& name) {
  if (!dir.empty() && (dir.back() == '\\' || dir.back() == '/')) return dir + name;
  return dir + "\\" + name;
}

void WriteAll(Dos& dos, Handle handle, const std::string& text) {
  size_t done = 0;
  if (!text.empty()) dos.write(handle, text.data(), text.size(), done);
}

}  // namespace

Status RunDirCommand(Dos& dos, DirFolders& folders, std::string_view tail) {
  const DirCommand cmd = ParseDirTail(tail);
  std::string cur;
  const bool known = folders.current_directory(cur);
  const char drive = folders.current_drive();

  // The redirection is set up before the command runs: the output file is
  // there (and empty) while the directory is read.
  Handle out = kStdOut;
  bool own = false;
  if (cmd.redirect) {
    DirSpec target;
    Status made = Status::Fail(kPathNotFound);
    if (CompleteDirName(cmd.target, drive, cur, known, false, target)) {
      const std::string path = JoinDos(target.directory, target.pattern);
      if (cmd.append) {
        made = dos.open(path, kWrite, out);
        if (made.ok()) {
          uint32_t position = 0;
          dos.seek(out, 0, kFromEnd, position);
        }
      }
      if (!cmd.append || !made.ok()) made = dos.create(path, 0, out);
    }
    if (!made.ok()) {
      // The run must not read whatever stands under the name as its list.
      Cause failed = dos.last_failure();
      failed.doing = "create the list file";
      failed.no_output = true;
      if (failed.dos_path.empty()) failed.dos_path = cmd.target;
      folders.keep_listing_failure(failed);
      WriteAll(dos, kStdOut, "File creation error\r\n");
      return Status::Ok();
    }
    own = true;
  }
  const auto finish = [&](const std::string& text) {
    WriteAll(dos, out, text);
    if (own) dos.close(out);
    return Status::Ok();
  };
  if (!cmd.error.empty()) return finish(cmd.error + "\r\n");

  DirSpec filespec;
  if (!CompleteDirName(cmd.filespec, drive, cur, known, true, filespec) ||
      !folders.is_folder(filespec.directory)) {
    folders.folder_missing(filespec.directory.empty() ? cmd.filespec : filespec.directory);
    return finish("File not found\r\n");
  }
  // A plain name that is a folder lists that folder.
  if (!filespec.pattern_has_wildcard) {
    std::string plain = filespec.pattern;
    if (plain.size() > 2 && plain.compare(plain.size() - 2, 2, ".*") == 0) {
      plain.resize(plain.size() - 2);
    }
    const std::string inner = JoinDos(filespec.directory, plain);
    if (folders.is_folder(inner)) {
      filespec.directory = inner;
      filespec.pattern = "*.*";
    }
  }
  std::vector<ListedFile> found;
  if (!folders.list(filespec.directory, filespec.pattern, found)) {
    return finish("File not found\r\n");
  }
  // Oldest first, ties in name order; by name alone without /O:D.
  std::sort(found.begin(), found.end(), [&cmd](const ListedFile& a, const ListedFile& b) {
    if (cmd.by_date && a.time != b.time) return a.time < b.time;
    return a.name < b.name;
  });
  std::string text;
  for (const ListedFile& file : found) {
    text += file.name;
    text += "\r\n";
  }
  return finish(text);
}

}  // namespace dos
