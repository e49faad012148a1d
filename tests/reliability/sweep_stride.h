// Every point of a sweep in a plain build; every third under the address
// sanitizer, whose runs are several times slower.
#pragma once

#include <cstdint>

namespace reliability {

constexpr uint32_t SweepStride() {
#if defined(__SANITIZE_ADDRESS__)
  return 3;
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
  return 3;
#else
  return 1;
#endif
#else
  return 1;
#endif
}

}  // namespace reliability
