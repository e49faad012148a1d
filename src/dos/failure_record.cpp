#include "dos/failure_record.h"

#include <utility>

namespace dos {

void FailureRecord::Begin(std::string_view verb, std::string_view path, bool anew,
                          std::string_view to) {
  // The texts are assigned in place: a call begins without allocating once
  // the record has held paths as long.
  doing_.verb.assign(verb);
  doing_.dos_path.assign(path);
  doing_.dos_to.assign(to);
  doing_.handle = 0;
  if (anew && !kept_) Clear();
}

void FailureRecord::Begin(std::string_view verb, Handle handle, bool anew) {
  doing_.verb.assign(verb);
  doing_.dos_path.clear();
  doing_.dos_to.clear();
  doing_.handle = handle;
  if (anew && !kept_) Clear();
}

void FailureRecord::Clear() {
  if (!failure_.empty()) failure_ = Cause{};
  unresolved_ = nullptr;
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
    // A handle that is not open names no file: the call and its reason
    // stand alone.
    paths.PathsOf(doing_.handle, cause.dos_path, cause.host_path);
    failure_ = std::move(cause);
    unresolved_ = nullptr;
    return;
  }
  cause.dos_path = doing_.dos_path;
  cause.dos_to = doing_.dos_to;
  failure_ = std::move(cause);
  unresolved_ = &paths;
}

const Cause& FailureRecord::last() {
  if (unresolved_) {
    if (!failure_.dos_path.empty())
      failure_.host_path = unresolved_->HostPathFor(failure_.dos_path);
    if (!failure_.dos_to.empty()) failure_.host_to = unresolved_->HostPathFor(failure_.dos_to);
    unresolved_ = nullptr;
  }
  return failure_;
}

void FailureRecord::Set(Cause cause) {
  if (kept_) return;
  failure_ = std::move(cause);
  unresolved_ = nullptr;
}

}  // namespace dos
