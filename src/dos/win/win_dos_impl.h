// What the files of the Windows machine share beside the machine itself.
#pragma once

#include <windows.h>

#include "dos/file_identity.h"
#include "dos/new_files.h"

namespace dos::win {

// Sharing for a file the machine reads: others may read and delete, never
// write, so a producer still writing a file keeps it from being opened.
constexpr DWORD kShareReaders = FILE_SHARE_READ | FILE_SHARE_DELETE;

// A file's identity, length and times through a handle on it (win_dos.cpp).
bool IdentityOfHandle(HANDLE h, FileIdentity& identity);

inline HANDLE BodyHandle(const NewFile& file) { return reinterpret_cast<HANDLE>(file.body); }

}  // namespace dos::win
