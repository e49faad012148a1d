#include "transfer/earlier_delivery.h"

#include <optional>
#include <utility>

#include "fail/checked.h"
#include "fail/errors.h"
#include "transfer/abandon.h"
#include "transfer/block_copy.h"

namespace transfer {
namespace {

// The packed date and time of an open file, through the register block;
// none when the call fails.
std::optional<std::pair<uint16_t, uint16_t>> DateAndTime(files::FileLayer& files, int32_t number) {
  files::REGTYPE REGS;
  REGS.AX = 0x5700;
  REGS.BX = files.FILEHANDLE(number);
  files.SYSCALL(0x21, REGS, REGS);
  if ((REGS.FLAGS & 0x0001) != 0) return std::nullopt;
  return std::make_pair(REGS.CX, REGS.DX);
}

}  // namespace

bool IsEarlierDelivery(files::FileLayer& files, const std::string& SOURCE,
                       const std::string& candidate) {
  // Both opened afresh for reading only, so each is read from its first
  // byte and neither is ever made by the look: a candidate another process
  // took away meanwhile is no earlier delivery, and leaves no empty file
  // under its name. A stop here closes them and leaves both files as they
  // are.
  const int32_t mine = files.NEXTFREE();
  files.OpenToRead(SOURCE, mine);
  const int32_t theirs = files.NEXTFREE();
  const Abandon close_on_stop(files, {theirs, mine});
  try {
    files.OpenToRead(candidate, theirs);
  } catch (const fail::Raised& raised) {
    if (raised.reason != fail::ErrorCode(fail::kFileNotFound)) throw;
    files.CLOSEFILES({mine});
    return false;
  }
  const int32_t length = files.FILELENGTH(mine);
  const auto when = DateAndTime(files, mine);
  bool same = length == files.FILELENGTH(theirs) && when && when == DateAndTime(files, theirs);
  std::string a(static_cast<size_t>(kBlockSize), ' ');
  std::string b(static_cast<size_t>(kBlockSize), ' ');
  for (int32_t at = 0; same && at < length; at = fail::Add32(at, kBlockSize)) {
    if (length - at < kBlockSize) {
      a.resize(static_cast<size_t>(length - at));
      b.resize(a.size());
    }
    files.READBLOCK(mine, a);
    files.READBLOCK(theirs, b);
    same = a == b && files.Position(mine) == files.Position(theirs);
  }
  files.CLOSEFILES({theirs, mine});
  return same;
}

}  // namespace transfer
