// Load and execute: COMMAND.COM, and CMD.EXE (which COMSPEC names on
// Windows, and whose DIR lists folders too and orders equal dates otherwise),
// are the machine's own interpreter, which runs the directory listing; any
// other program is a Windows process, given "/C" and the command text.
#include <algorithm>
#include <map>
#include <set>
#include <vector>

#include "dos/ascii.h"
#include "dos/dir_command.h"
#include "dos/dos_wildcard.h"
#include "dos/win/win_dos_impl.h"
#include "dos/win/win_text.h"

namespace dos::win {
namespace {

bool IsBuiltIn(const std::string& program) {
  const size_t cut = program.find_last_of("\\/:");
  const std::string name = AsciiUpper(cut == std::string::npos ? program : program.substr(cut + 1));
  return name == "COMMAND.COM" || name == "CMD.EXE" || name == "CMD";
}

std::string JoinDos(const std::string& dir, const std::string& name) {
  if (!dir.empty() && (dir.back() == '\\' || dir.back() == '/')) return dir + name;
  return dir + "\\" + name;
}

}  // namespace

Status WinDos::exec(const std::string& program, const std::string& tail) {
  Impl& machine = *impl_;
  machine.Begin("run", program);
  if (IsBuiltIn(program)) return machine.BuiltinDir(*this, tail);
  Place place;
  if (const uint16_t code = machine.paths.Resolve(program, place)) return machine.Fail(code);
  if (place.form.empty() || place.wildcard || place.host_name.empty()) {
    return machine.Fail(kFileNotFound);
  }
  if (place.is_directory()) return machine.Fail(kAccessDenied);
  // The program may look at anything: whatever the machine holds back is
  // published first.
  if (const Status published = machine.PublishAll(); !published.ok()) return published;
  return machine.RunHostProgram(place.host_path(), tail);
}

Status WinDos::Impl::RunHostProgram(const std::wstring& host_path, const std::string& tail) {
  std::string rest = tail;
  if (!rest.empty() && rest.back() == '\r') rest.pop_back();
  // The program's own name quoted, then the tail ("/C" and the command
  // text) as it stands.
  std::wstring line = L"\"" + host_path + L"\"";
  if (!rest.empty()) line += (rest.front() == ' ' ? L"" : L" ") + WideFrom437(rest);
  STARTUPINFOW startup{};
  startup.cb = sizeof startup;
  PROCESS_INFORMATION process{};
  const std::wstring directory = config.working_directory;
  if (!CreateProcessW(host_path.c_str(), line.data(), nullptr, nullptr, TRUE, 0, nullptr,
                      directory.empty() ? nullptr : directory.c_str(), &startup, &process)) {
    const DWORD error = GetLastError();
    if (error == ERROR_FILE_NOT_FOUND || error == ERROR_PATH_NOT_FOUND) return Fail(kFileNotFound);
    if (error == ERROR_NOT_ENOUGH_MEMORY || error == ERROR_OUTOFMEMORY) return Fail(kOutOfMemory);
    return Fail(kAccessDenied);
  }
  CloseHandle(process.hThread);
  WaitForSingleObject(process.hProcess, INFINITE);
  CloseHandle(process.hProcess);
  return Status::Ok();
}

Status WinDos::Impl::BuiltinDir(WinDos& dos, const std::string& tail) {
  const DirCommand cmd = ParseDirTail(tail);
  std::string cur;
  const bool known = paths.CurrentDirectory(cur);
  auto write_all = [&dos](Handle h, const std::string& text) {
    size_t done = 0;
    if (!text.empty()) dos.write(h, text.data(), text.size(), done);
  };

  // The redirection is set up before the command runs: the output file is
  // there (and empty) while the directory is read.
  Handle out = kStdOut;
  bool own = false;
  if (cmd.redirect) {
    DirSpec target;
    Status s = Status::Fail(kPathNotFound);
    if (CompleteDirName(cmd.target, paths.current_drive(), cur, known, false, target)) {
      const std::string path = JoinDos(target.directory, target.pattern);
      if (cmd.append) {
        s = dos.open(path, kWrite, out);
        if (s.ok()) {
          uint32_t pos = 0;
          dos.seek(out, 0, kFromEnd, pos);
        }
      }
      if (!cmd.append || !s.ok()) s = dos.create(path, 0, out);
    }
    if (!s.ok()) {
      // The run must not read whatever stands under the name as its list.
      listing_failed = failure;
      listing_failed.doing = "create the list file";
      listing_failed.no_output = true;
      if (listing_failed.dos_path.empty()) listing_failed.dos_path = cmd.target;
      write_all(kStdOut, "File creation error\r\n");
      return Status::Ok();
    }
    own = true;
  }
  auto finish = [&] {
    if (own) dos.close(out);
    return Status::Ok();
  };
  if (!cmd.error.empty()) {
    write_all(out, cmd.error + "\r\n");
    return finish();
  }

  DirSpec filespec;
  std::wstring folder;
  char drive = 0;
  if (!CompleteDirName(cmd.filespec, paths.current_drive(), cur, known, true, filespec) ||
      paths.ResolveFolder(filespec.directory, folder, drive) != 0) {
    listing_failed = Cause{"list",
                           filespec.directory,
                           HostPathFor(filespec.directory),
                           {},
                           {},
                           "The system cannot find the path specified"};
    write_all(out, "File not found\r\n");
    return finish();
  }
  // A plain name that is a folder lists that folder.
  if (!filespec.pattern_has_wildcard) {
    std::string bare_name = filespec.pattern;
    if (bare_name.size() > 2 && bare_name.compare(bare_name.size() - 2, 2, ".*") == 0) {
      bare_name.resize(bare_name.size() - 2);
    }
    std::wstring inner;
    if (paths.ResolveFolder(JoinDos(filespec.directory, bare_name), inner, drive) == 0) {
      folder = inner;
      filespec.pattern = "*.*";
    }
  }
  DWORD error = 0;
  const DirCache::Listing* listing = paths.cache().Get(folder, &error);
  if (!listing) {
    listing_failed =
        Cause{"list", filespec.directory, Cp437Lossy(folder), {}, {}, ReasonOfWin32(error)};
    write_all(out, "File not found\r\n");
    return finish();
  }

  struct Found {
    Ticks written;
    std::string name;
  };
  std::vector<Found> found;
  // The files the machine made there are listed as if they stood there (the
  // list file lists itself); a host file of the same name gives way to one.
  std::set<std::string> own_names;
  for (const NewFile* file : made.InFolder(FolderToken(folder))) {
    if (!MatchDosPattern(filespec.pattern, file->name)) continue;
    own_names.insert(file->name);
    Ticks written = win::TicksOf(file->time_set ? file->time_ns : file->created_ns);
    FILETIME ft;
    if (file->body != -1 && GetFileTime(BodyHandle(*file), nullptr, nullptr, &ft)) {
      written = static_cast<Ticks>((uint64_t{ft.dwHighDateTime} << 32) | ft.dwLowDateTime);
    }
    found.push_back({written, file->name});
  }
  // The kind and time of every entry, fresh, from one reading of the
  // folder.
  struct Entry {
    DWORD attributes;
    Ticks written;
  };
  std::map<std::wstring, Entry> entries;
  WIN32_FIND_DATAW data;
  HANDLE find = FindFirstFileExW(JoinHost(folder, L"*").c_str(), FindExInfoBasic, &data,
                                 FindExSearchNameMatch, nullptr, FIND_FIRST_EX_LARGE_FETCH);
  if (find != INVALID_HANDLE_VALUE) {
    do {
      entries[data.cFileName] = {data.dwFileAttributes,
                                 static_cast<Ticks>(
                                     (uint64_t{data.ftLastWriteTime.dwHighDateTime} << 32) |
                                     data.ftLastWriteTime.dwLowDateTime)};
    } while (FindNextFileW(find, &data));
    FindClose(find);
  }
  for (const auto& [form, names] : *listing) {
    if (!MatchDosPattern(filespec.pattern, form) || own_names.count(form) != 0) continue;
    const std::wstring& name = DirCache::Chosen(form, names).wide;
    auto entry = entries.find(name);
    // Ordinary files only (no folders, links or devices).
    if (entry == entries.end() ||
        (entry->second.attributes &
         (FILE_ATTRIBUTE_DIRECTORY | FILE_ATTRIBUTE_REPARSE_POINT | FILE_ATTRIBUTE_DEVICE))) {
      continue;
    }
    // None that another process holds open for writing: such a file is not
    // yet a mail, and the open that asks, which shares no writing, fails on
    // it.
    HANDLE h = CreateFileW(JoinHost(folder, name).c_str(), GENERIC_READ, kShareReaders, nullptr,
                           OPEN_EXISTING, FILE_FLAG_OPEN_REPARSE_POINT, nullptr);
    if (h == INVALID_HANDLE_VALUE) continue;
    CloseHandle(h);
    found.push_back({entry->second.written, form});
  }
  // Oldest first, ties in name order; by name alone without /O:D.
  std::sort(found.begin(), found.end(), [&cmd](const Found& a, const Found& b) {
    if (cmd.by_date && a.written != b.written) return a.written < b.written;
    return a.name < b.name;
  });
  std::string text;
  for (const Found& f : found) {
    text += f.name;
    text += "\r\n";
  }
  write_all(out, text);
  return finish();
}

}  // namespace dos::win
