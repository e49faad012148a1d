// The machine's record of why its last call failed, the listing's own
// record, the names of a folder that the program never sees, and the lines
// for the host's error stream.
#include <algorithm>

#include "dos/dos_name.h"
#include "dos/win/win_dos_impl.h"
#include "dos/win/win_text.h"

namespace dos::win {

void WinDos::Impl::Begin(const char* verb, const std::string& path, bool anew,
                         const std::string& to) {
  failure_record.Begin(verb, path, anew, to);
}

void WinDos::Impl::Begin(const char* verb, Handle handle, bool anew) {
  failure_record.Begin(verb, handle, anew);
}

std::string WinDos::Impl::HostPathFor(const std::string& dos_path) {
  Place place;
  if (paths.ResolveFolderOf(dos_path, place) == 0) {
    paths.LookUp(place);
    if (place.form.empty()) return Cp437Lossy(place.folder);
    return Cp437Lossy(place.host_path());
  }
  // A folder of the path is not there: the drive's folder and the rest as
  // written.
  std::string rest = dos_path;
  char letter = paths.current_drive();
  if (rest.size() >= 2 && rest[1] == ':') {
    letter = rest[0];
    rest.erase(0, 2);
  }
  const std::optional<std::wstring> folder = paths.DriveFolder(letter);
  if (!folder) return {};
  while (!rest.empty() && rest[0] == '\\') rest.erase(0, 1);
  return rest.empty() ? Cp437Lossy(*folder) : Cp437Lossy(JoinHost(*folder, WideFrom437(rest)));
}

void WinDos::Impl::Record(const std::string& reason) { failure_record.Record(reason, *this); }

bool WinDos::Impl::PathsOf(Handle handle, std::string& dos_path, std::string& host_path) {
  const WinFile* file = File(handle);
  if (!file) return false;
  dos_path = file->made ? file->made->path : file->dos_path;
  host_path = Cp437Lossy(JoinHost(file->folder, file->name));
  return true;
}

std::string WinDos::Impl::ReasonOfWin32(DWORD error) {
  wchar_t* text = nullptr;
  const DWORD n = FormatMessageW(FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM |
                                     FORMAT_MESSAGE_IGNORE_INSERTS,
                                 nullptr, error, 0, reinterpret_cast<wchar_t*>(&text), 0, nullptr);
  std::string reason = n && text ? Cp437Lossy(std::wstring(text, n)) : std::string();
  if (text) LocalFree(text);
  while (!reason.empty() && (reason.back() == '\r' || reason.back() == '\n' ||
                             reason.back() == ' ' || reason.back() == '.')) {
    reason.pop_back();
  }
  return reason.empty() ? "Windows error " + std::to_string(error) : reason;
}

std::string WinDos::Impl::ReasonOfCode(uint16_t code, uint16_t extended) {
  if (extended == kExtFileExists) return "File exists (another process took the name)";
  if (extended == kExtLockViolation) return "another run holds the folder";
  switch (code) {
    case kFileNotFound:
      return "The system cannot find the file specified";
    case kPathNotFound:
      return "The system cannot find the path specified";
    case kTooManyOpenFiles:
      return "Too many open files";
    case kAccessDenied:
      return "Access is denied (a folder, a link, a read-only file, or the name taken)";
    case kInvalidHandle:
      return "The handle is invalid";
    case kNotSameDevice:
      return "the two names are on different drives";
    case kNoMoreFiles:
      return "no more files";
    default:
      return "DOS error " + std::to_string(code);
  }
}

Cause WinDos::last_failure() { return impl_->failure_record.last(); }
Cause WinDos::listing_failure() { return impl_->listing_failed; }
void WinDos::keep_failure(bool keep) { impl_->failure_record.Keep(keep); }
void WinDos::tell_host(const std::string& line) { impl_->told.push_back(line); }

std::vector<std::string> WinDos::names_without_form(const std::string& dir) {
  Impl& machine = *impl_;
  std::wstring folder;
  char drive = 0;
  if (machine.paths.ResolveFolder(dir, folder, drive) != 0) return {};
  WIN32_FIND_DATAW found;
  HANDLE find = FindFirstFileExW(JoinHost(folder, L"*").c_str(), FindExInfoBasic, &found,
                                 FindExSearchNameMatch, nullptr, 0);
  if (find == INVALID_HANDLE_VALUE) return {};
  std::vector<std::string> names;
  do {
    const std::wstring name = found.cFileName;
    std::string bytes;
    std::string form;
    if (name.empty() || name[0] == L'.') continue;
    if (found.dwFileAttributes & (FILE_ATTRIBUTE_DIRECTORY | FILE_ATTRIBUTE_REPARSE_POINT))
      continue;
    if (Cp437FromWide(name, bytes) && HostNameForm(bytes, form)) continue;
    names.push_back(Cp437Lossy(JoinHost(folder, name)));
  } while (FindNextFileW(find, &found));
  FindClose(find);
  std::sort(names.begin(), names.end());
  return names;
}

}  // namespace dos::win
