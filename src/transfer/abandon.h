// Undoing a step that a raise breaks off, so that nothing half-made is ever
// seen under a mail's name: while a raise unwinds the procedure, the files
// it read are closed, and a file it made itself is thrown away under no
// name, never closed (closing a made file with content publishes it) and
// never deleted by name (the name may stand for another process's file by
// then). Errors of the clean-up are dropped, since the raise that brought us
// here is the one that counts.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <exception>
#include <initializer_list>
#include <optional>
#include <string>
#include <vector>

#include "files/file_layer.h"

namespace transfer {

class Abandon {
 public:
  // `numbers` are closed; `destination` (read when the raise comes) is
  // removed when it is empty, so a file with content in the way is kept:
  // the name probe's candidate.
  Abandon(files::FileLayer& files, std::initializer_list<int32_t> numbers,
          const std::string& destination);
  // Only the files are closed.
  Abandon(files::FileLayer& files, std::initializer_list<int32_t> numbers);
  ~Abandon();
  Abandon(const Abandon&) = delete;
  Abandon& operator=(const Abandon&) = delete;

  // From here on the file under `number` is the procedure's own copy: a
  // stop throws it away unseen, whatever it holds (before the other files
  // are closed).
  void OwnCopy(int32_t number) { copy_ = number; }
  // From here on the copy is delivered: published on the host, where
  // another process may already have taken it. A stop only closes it.
  void Delivered() {
    if (copy_) Add(*copy_);
    copy_.reset();
  }

 private:
  void Undo() noexcept;
  void Clean() noexcept;
  void Add(int32_t number);

  files::FileLayer& files_;
  // The numbers to close, in order: the first few in place (a step closes
  // one or two), any more after them.
  std::array<int32_t, 4> numbers_{};
  size_t count_ = 0;
  std::vector<int32_t> more_;
  const std::string* destination_;
  std::optional<int32_t> copy_;
  int unwinding_ = std::uncaught_exceptions();
};

}  // namespace transfer
