// Undoing a move that a raise breaks off, so that nothing half-made stands
// under a mail's name: while a raise unwinds the procedure, its files are
// closed and the file it made under the destination name is removed. Errors
// of the clean-up are dropped, since the raise that brought us here is the
// one that counts.
#pragma once

#include <cstdint>
#include <exception>
#include <initializer_list>
#include <string>
#include <vector>

#include "files/file_layer.h"

namespace transfer {

class Abandon {
 public:
  // `numbers` are closed; `destination` (read when the raise comes) is
  // removed when it is empty, so a file with content in the way is kept.
  Abandon(files::FileLayer& files, std::initializer_list<int32_t> numbers,
          const std::string& destination);
  // Only the files are closed.
  Abandon(files::FileLayer& files, std::initializer_list<int32_t> numbers);
  ~Abandon();
  Abandon(const Abandon&) = delete;
  Abandon& operator=(const Abandon&) = delete;

  // From here on the destination is the procedure's own copy: it goes
  // whatever it holds.
  void OwnDestination() { own_ = true; }
  // From here on the destination is delivered: published on the host, where
  // another process may already have taken it. It stays, whatever comes.
  void Delivered() { destination_ = nullptr; }

 private:
  void Undo() noexcept;
  void Clean() noexcept;

  files::FileLayer& files_;
  std::vector<int32_t> numbers_;
  const std::string* destination_;
  bool own_ = false;
  int unwinding_ = std::uncaught_exceptions();
};

}  // namespace transfer
