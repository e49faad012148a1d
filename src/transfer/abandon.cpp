#include "transfer/abandon.h"

namespace transfer {

Abandon::Abandon(files::FileLayer& files, std::initializer_list<int32_t> numbers,
                 const std::string& destination)
    : files_(files), numbers_(numbers), destination_(&destination) {}

Abandon::Abandon(files::FileLayer& files, std::initializer_list<int32_t> numbers)
    : files_(files), numbers_(numbers), destination_(nullptr) {}

Abandon::~Abandon() {
  if (std::uncaught_exceptions() > unwinding_) Undo();
}

void Abandon::Undo() noexcept {
  // The stop names the failure that led here, not what the clean-up meets.
  files_.KeepFailure(true);
  Clean();
  files_.KeepFailure(false);
}

void Abandon::Clean() noexcept {
  // The copy first: it goes with its handle, so no close of it publishes
  // the part that was written.
  if (copy_) files_.Discard(*copy_);
  try {
    for (const int32_t number : numbers_) {
      try {
        files_.CLOSEFILES({number});
      } catch (const fail::Raised&) {
      }
    }
    if (destination_ != nullptr) files_.RemoveIfEmpty(*destination_);
  } catch (...) {
    // Nothing more can be done on this way out.
  }
}

}  // namespace transfer
