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

// The list file written whole and closed, or not at all: a write that fails
// or comes short (a full working folder), or a close that fails (the name
// taken on the host meanwhile), leaves no list to read. A list cut short is
// thrown away unseen, so that no fragment of a name is ever read as one;
// the failure is kept, with its cause, for the run to stop on as it stops
// on a list file that could not be made.
bool WriteList(Dos& dos, DirFolders& folders, Handle out, const std::string& path,
               const std::string& text) {
  Cause failed;
  size_t done = 0;
  const Status wrote = text.empty() ? Status::Ok() : dos.write(out, text.data(), text.size(), done);
  if (!wrote.ok() || done < text.size()) {
    failed = dos.last_failure();
    failed.doing = "write the list file";
    if (wrote.ok() && failed.reason.empty()) failed.reason = "the disk is full";
    dos.keep_failure(true);
    (void)dos.discard(out);
    dos.keep_failure(false);
  } else {
    const Status closed = dos.close(out);
    if (closed.ok()) return true;
    failed = dos.last_failure();
    failed.doing = "close the list file";
    if (failed.reason.empty()) {
      failed.reason =
          !closed.critical && closed.code == kAccessDenied && dos.extended_error() == kExtFileExists
              ? "another process took its name meanwhile"
              : "the host refused the close";
    }
  }
  failed.no_output = true;
  if (failed.dos_path.empty()) failed.dos_path = path;
  folders.keep_listing_failure(failed);
  return false;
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
  std::string list_path;
  if (cmd.redirect) {
    DirSpec target;
    Status made = Status::Fail(kPathNotFound);
    if (CompleteDirName(cmd.target, drive, cur, known, false, target)) {
      const std::string path = JoinDos(target.directory, target.pattern);
      list_path = path;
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
      failed.no_handle = !made.critical && made.code == kTooManyOpenFiles;
      if (failed.no_handle && failed.reason.empty()) failed.reason = "no file handle left";
      if (failed.dos_path.empty()) failed.dos_path = cmd.target;
      folders.keep_listing_failure(failed);
      WriteAll(dos, kStdOut, "File creation error\r\n");
      return Status::Ok();
    }
    own = true;
  }
  const auto finish = [&](const std::string& text) {
    if (own) {
      (void)WriteList(dos, folders, out, list_path, text);
    } else {
      WriteAll(dos, out, text);
    }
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
  // The list in one piece, of the size it will have.
  size_t size = 0;
  for (const ListedFile& file : found) size += file.name.view().size() + 2;
  std::string text;
  text.reserve(size);
  for (const ListedFile& file : found) {
    text += file.name.view();
    text += "\r\n";
  }
  return finish(text);
}

}  // namespace dos
