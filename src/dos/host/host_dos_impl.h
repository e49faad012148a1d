// What the files of the POSIX machine share beside the machine itself.
#pragma once

#include <cstdint>
#include <string>

#include "dos/host/held_folder.h"
#include "dos/new_files.h"

namespace dos::host {

// Renames without ever replacing what stands under the new name (renameat2
// with RENAME_NOREPLACE, else a hard link and an unlink, which fails when the
// name is taken). Returns 0 or the errno.
int RenameNoReplace(const HeldFolder& from, const std::string& from_name, const HeldFolder& to,
                    const std::string& to_name);

// Open file description locks (host_hold.cpp). LockBody takes the write
// lock on a whole body, for the rest of its maker's life: 0 or the errno.
// LockedByOther: another open file description holds a lock on the file
// (its maker lives); false when the lock could be had, which it then is.
int LockBody(int fd);
bool LockedByOther(int fd);

// The held folder a made file lies in (its token is the folder's address).
inline HeldFolder* FolderOf(const NewFile& file) {
  return reinterpret_cast<HeldFolder*>(static_cast<uintptr_t>(file.folder));
}

// This machine's run, as its hidden names carry it (host_runs.cpp).
std::string ThisRun();

}  // namespace dos::host
