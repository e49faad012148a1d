#include "transfer/abandon.h"

namespace transfer {

Abandon::Abandon(files::FileLayer& files, std::initializer_list<int32_t> numbers,
                 const std::string& destination)
    : files_(files), destination_(&destination) {
  for (const int32_t number : numbers) Add(number);
}

Abandon::Abandon(files::FileLayer& files, std::initializer_list<int32_t> numbers)
    : files_(files), destination_(nullptr) {
  for (const int32_t number : numbers) Add(number);
}

void Abandon::Add(int32_t number) {
  if (count_ < numbers_.size()) {
    numbers_[count_++] = number;
  } else {
    more_.push_back(number);
  }
}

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
    const auto close = [this](int32_t number) {
      try {
        files_.CLOSEFILES({number});
      } catch (const fail::Raised&) {
      }
    };
    for (size_t i = 0; i < count_; ++i) close(numbers_[i]);
    for (const int32_t number : more_) close(number);
    if (destination_ != nullptr) files_.RemoveIfEmpty(*destination_);
  } catch (...) {
    // Nothing more can be done on this way out.
  }
}

}  // namespace transfer
