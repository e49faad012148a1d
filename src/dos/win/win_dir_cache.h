// The DOS forms of the names in host folders, one listing per folder, read
// once and kept while the folder's last-write time stays the same. The
// machine's own creates, deletes and renames update a listing in place, so
// a run over n files in a folder reads it once instead of n times. A name
// that the listing lacks is asked of the folder once more by its own name
// (a change within the same tick of the folder's time leaves the time as it
// was).
#pragma once

#include <windows.h>

#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "dos/form_index.h"

namespace dos::win {

// One host name: its code page 437 bytes (what its DOS form was made from)
// and its UTF-16 text.
struct HostName {
  std::string bytes;
  std::wstring wide;
};
inline const std::string& NameBytes(const HostName& name) { return name.bytes; }

class DirCache {
 public:
  // DOS form to the host names that have it, in byte order.
  using Names = FormIndex<HostName>;
  using Listing = Names::Listing;

  // The listing of a folder (a host path), read again when the folder has
  // changed. Null with *error set (a Win32 code) when it cannot be read.
  const Listing* Get(const std::wstring& folder, DWORD* error);
  // The host name that a DOS form stands for in a folder: an exact byte
  // match first, otherwise the first in byte order. Empty when none; *error
  // is the Win32 code when the folder cannot be read (0 otherwise).
  std::wstring Lookup(const std::wstring& folder, const std::string& form, DWORD* error);
  // After the machine's own change in a folder.
  void Added(const std::wstring& folder, const std::wstring& name);
  void Removed(const std::wstring& folder, const std::wstring& name);

  // The name a form stands for within one listing entry.
  static HostName Chosen(const std::string& form, const Names::Hosts& names) {
    return Names::Chosen(form, names);
  }
  // How many times a folder was read (for tests and benchmarks).
  uint64_t reads() const { return reads_; }

 private:
  struct Entry {
    FILETIME stamp{};
    Names listing;
    bool racy = false;  // a change may hide within the stamp's tick
  };
  Entry* Fresh(const std::wstring& folder, DWORD* error);
  std::map<std::wstring, Entry> folders_;
  uint64_t reads_ = 0;
};

// Joins a host folder and a name with one backslash.
std::wstring JoinHost(const std::wstring& folder, const std::wstring& name);

}  // namespace dos::win
