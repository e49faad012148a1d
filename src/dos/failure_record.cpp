#include "dos/failure_record.h"

#include <utility>

namespace dos {

void FailureRecord::Begin(std::string_view verb, std::string_view path, bool anew,
                          std::string_view to) {
  doing_ = Doing{std::string(verb), std::string(path), std::string(to), 0};
  if (anew && !kept_) failure_ = Cause{};
}

void FailureRecord::Begin(std::string_view verb, Handle handle, bool anew) {
  doing_ = Doing{std::string(verb), {}, {}, handle};
  if (anew && !kept_) failure_ = Cause{};
}

void FailureRecord::NameByPath(std::string dos_path) {
  doing_.handle = 0;
  doing_.dos_path = std::move(dos_path);
}

void FailureRecord::Record(const std::string& reason, Paths& paths) {
  if (doing_.verb.empty() || kept_) return;
  Cause cause;
  cause.doing = doing_.verb;
  cause.reason = reason;
  if (doing_.handle != 0) {
    if (!paths.PathsOf(doing_.handle, cause.dos_path, cause.host_path)) return;
  } else {
    cause.dos_path = doing_.dos_path;
    if (!cause.dos_path.empty()) cause.host_path = paths.HostPathFor(cause.dos_path);
    if (!doing_.dos_to.empty()) {
      cause.dos_to = doing_.dos_to;
      cause.host_to = paths.HostPathFor(cause.dos_to);
    }
  }
  failure_ = std::move(cause);
}

void FailureRecord::Set(Cause cause) {
  if (!kept_) failure_ = std::move(cause);
}

}  // namespace dos
