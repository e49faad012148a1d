// The folder listings of the Windows machine: the listings written once for
// every host (dos/folder_listings.h) over this host's primitives. A folder
// is a host path; its listing is kept while the folder's last-write time
// stays the same (Windows here watches no folder).
#pragma once

#include <windows.h>

#include <cstdint>
#include <string>

#include "dos/folder_listings.h"
#include "dos/form_index.h"

namespace dos::win {

// One host name: its code page 437 bytes (what its DOS form was made from)
// and its UTF-16 text.
struct HostName {
  std::string bytes;
  std::wstring wide;
};
inline const std::string& NameBytes(const HostName& name) { return name.bytes; }

// The primitives of the listings on this host.
struct WinFolders {
  using Folder = std::wstring;
  using Key = std::wstring;
  using Stamp = FILETIME;
  using Time = uint64_t;  // the system time in 100 ns ticks
  using Name = HostName;
  using Text = std::wstring;
  using Info = WIN32_FILE_ATTRIBUTE_DATA;
  using Code = DWORD;
  // Names are found whatever their case, and by their short (8.3) aliases
  // too: only the listing tells which name a form stands for.
  static constexpr bool kExactLooks = false;
  static constexpr bool kWatches = false;

  static const std::wstring& KeyOf(const std::wstring& folder) { return folder; }
  static bool IsLookError(DWORD err) {
    return err != ERROR_FILE_NOT_FOUND && err != ERROR_PATH_NOT_FOUND;
  }
  static bool SameStamp(const FILETIME& a, const FILETIME& b) {
    return CompareFileTime(&a, &b) == 0;
  }
  // The DOS form of a host name, with its bytes; false when it has none (a
  // character outside code page 437 counts as none).
  static bool FormOf(const std::wstring& wide, std::string& form, HostName& name);
  static std::wstring TextOf(HostName&& name) { return std::move(name.wide); }

  DWORD ReadStamp(const std::wstring& folder, FILETIME& stamp);
  Time Now();
  bool Racy(const FILETIME& stamp, Time read_at);
  DWORD ReadNames(const std::wstring& folder, FormIndex<HostName>& listing);
  DWORD Look(const std::wstring& folder, const HostName& name, WIN32_FILE_ATTRIBUTE_DATA* entry);
};

using DirCache = FolderListings<WinFolders>;

// Joins a host folder and a name with one backslash.
std::wstring JoinHost(const std::wstring& folder, const std::wstring& name);

}  // namespace dos::win
