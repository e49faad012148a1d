// The kinds of machine call that the test machines count and fault, and
// their one table of names: "open", "write", "find" (find first and next),
// "devinfo" and so on; "any" counts every call.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string_view>

namespace dos {

enum class CallKind : uint8_t {
  kAny,  // every call counts
  kOpen,
  kCreate,
  kRead,
  kWrite,
  kClose,
  kSeek,
  kRemove,
  kRename,
  kFind,  // find first and find next
  kExec,
  kTime,  // get and set file date and time
  kDeviceInfo,
  kCommit,
  kFreeSpace,  // a fault makes the drive one that does not exist
  kCurrentDir,
  kSameFolder,
  kHoldFolder,
  kIdentity,  // the identity of an open file, and whether a name still has it
  kCount_,
};

constexpr size_t kCallKinds = static_cast<size_t>(CallKind::kCount_);

// The kind's name, as the fault texts and the call counts write it.
std::string_view CallKindName(CallKind kind);
// The kind a name stands for; "call" is another name for "any" and "delete"
// for "remove". False for a name that is none of them.
bool ParseCallKind(std::string_view name, CallKind& kind);

}  // namespace dos
