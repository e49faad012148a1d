/*
 * Takes the source's identity through a file opened and closed here, then compares the taken names
 * with it in turn and stops at the first match.
 */
#include "transfer/earlier_move.h"

#include "transfer/abandon.h"

namespace transfer {

bool IsEarlierMove(files::FileLayer& files, const std::string& SOURCE,
                   const std::vector<std::string>& taken) {
  if (taken.empty()) return false;
  const int32_t number = files.NEXTFREE();
  files.OpenToRead(SOURCE, number);
  dos::FileIdentity source;
  {
    // Guards only the identity call; the normal path closes the number itself.
    Abandon close(files, {number});
    source = files.Identity(number);
  }
  files.CLOSEFILES({number});
  for (const std::string& name : taken) {
    if (files.StillSame(name, source)) return true;
  }
  return false;
}

}  // namespace transfer
