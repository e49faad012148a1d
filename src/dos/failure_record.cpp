#include "dos/failure_record.h"

#include <utility>

namespace dos {

void FailureRecord::Begin(const char* verb, std::string_view path, bool anew, std::string_view to) {
  // The texts are assigned in place: a call begins without allocating once
  // the record has held paths as long.
  doing_.verb = verb;
  doing_.dos_path.assign(path);
  doing_.dos_to.assign(to);
  doing_.handle = 0;
  if (anew && !kept_) Clear();
}

void FailureRecord::Begin(const char* verb, Handle handle, bool anew) {
  doing_.verb = verb;
  doing_.dos_path.clear();
  doing_.dos_to.clear();
  doing_.handle = handle;
  if (anew && !kept_) Clear();
}

void FailureRecord::Clear() {
  // Emptied in place: the texts keep their room for the next failure.
  if (!failure_.empty()) {
    failure_.doing.clear();
    failure_.dos_path.clear();
    failure_.host_path.clear();
    failure_.dos_to.clear();
    failure_.host_to.clear();
    failure_.reason.clear();
    failure_.no_output = false;
    failure_.no_handle = false;
  }
  recorded_.pending = false;
  unresolved_ = nullptr;
}

void FailureRecord::NameByPath(std::string_view dos_path) {
  doing_.handle = 0;
  doing_.dos_path.assign(dos_path);
}

void FailureRecord::Write(const char* verb, std::string_view reason) {
  failure_.doing.assign(verb);
  failure_.reason.assign(reason);
  failure_.host_path.clear();
  failure_.host_to.clear();
  failure_.no_output = false;
  failure_.no_handle = false;
}

void FailureRecord::RecordFixed(const char* reason, Paths& paths) {
  if (*doing_.verb == '\0' || kept_) return;
  if (doing_.handle != 0) return Record(reason, paths);
  RecordPaths(paths);
  recorded_.fixed_reason = reason;
}

void FailureRecord::Record(std::string_view reason, Paths& paths) {
  if (*doing_.verb == '\0' || kept_) return;
  if (doing_.handle != 0) {
    // The handle's file is named now, while the handle is open. A handle
    // that is not open names no file: the call and its reason stand alone.
    recorded_.pending = false;
    Write(doing_.verb, reason);
    failure_.dos_path.clear();
    failure_.dos_to.clear();
    paths.PathsOf(doing_.handle, failure_.dos_path, failure_.host_path);
    unresolved_ = nullptr;
    return;
  }
  // Most failures are answers the caller expected (a name that is free):
  // the call's texts are copied in place, without allocating once they
  // have held as much, and the record is written when it is read.
  RecordPaths(paths);
  recorded_.fixed_reason = nullptr;
  recorded_.reason.assign(reason);
}

void FailureRecord::RecordPaths(Paths& paths) {
  recorded_.pending = true;
  recorded_.verb = doing_.verb;
  recorded_.dos_path.assign(doing_.dos_path.view());
  recorded_.dos_to.assign(doing_.dos_to.view());
  unresolved_ = &paths;
}

const Cause& FailureRecord::last() {
  if (recorded_.pending) {
    recorded_.pending = false;
    Write(recorded_.verb,
          recorded_.fixed_reason ? std::string_view(recorded_.fixed_reason) : recorded_.reason);
    failure_.dos_path.assign(recorded_.dos_path.view());
    failure_.dos_to.assign(recorded_.dos_to.view());
  }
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
  recorded_.pending = false;
  unresolved_ = nullptr;
}

UnresolvedPath SplitUnresolved(const std::string& dos_path, char current_drive) {
  UnresolvedPath path{current_drive, dos_path};
  if (dos_path.size() >= 2 && dos_path[1] == ':') {
    path.drive = dos_path[0];
    path.rest.erase(0, 2);
  }
  path.rest.erase(0, path.rest.find_first_not_of('\\'));
  return path;
}

}  // namespace dos
