// The record of why a machine's last call failed, for the one line of a stop
// that names the file and the cause (Dos::last_failure). Each call begins by
// saying what it does and on what; one that works on a file anew clears the
// record; a failure records the current call's verb and paths with the
// host's own reason. While the record is kept (the clean-up after a
// failure), nothing replaces or clears it. Written once for every host; a
// host says only where a path leads.
#pragma once

#include <cstring>
#include <string>
#include <string_view>

#include "dos/cause.h"
#include "dos/dos.h"

namespace dos {

class FailureRecord {
 public:
  // Where the record finds the host paths of the current call.
  class Paths {
   public:
    // The host path a DOS path stands for, as far as it resolves.
    virtual std::string HostPathFor(const std::string& dos_path) = 0;
    // The DOS path of an open handle's file and its host path; false when
    // the handle is not open.
    virtual bool PathsOf(Handle handle, std::string& dos_path, std::string& host_path) = 0;

   protected:
    ~Paths() = default;
  };

  // `verb` is a literal: the record keeps it as it is until the next call.
  void Begin(const char* verb, std::string_view path, bool anew, std::string_view to = {});
  void Begin(const char* verb, Handle handle, bool anew);
  // The current call's handle goes (a close): its file is named by its path
  // from now on, so that a failure after the handle is gone still names it.
  void NameByPath(std::string_view dos_path);
  // The current call failed for this reason.
  void Record(std::string_view reason, Paths& paths);
  // The same for a reason of static storage (a literal, a fixed text of a
  // code), which is kept as the pointer until the record is read.
  void RecordFixed(const char* reason, Paths& paths);
  // A failure found apart from a call on a file (a drive, the current
  // folder), unless the record is kept.
  void Set(Cause cause);
  void Keep(bool keep) { kept_ = keep; }
  bool kept() const { return kept_; }
  // The record, its host paths worked out now if they are not yet: most
  // failures are answers the caller expected (a name that is free) and are
  // never read, so a path is resolved again only for the one that is.
  const Cause& last();

 private:
  void Clear();
  // A failure on the current call's paths, to be written when it is read.
  void RecordPaths(Paths& paths);
  // The record's verb and reason written in the room of its texts, the rest
  // of it as for a failure on paths.
  void Write(const char* verb, std::string_view reason);

  // A path of the current call, copied in place: a DOS path is short, and a
  // longer text goes to a string of its own.
  class Text {
   public:
    void assign(std::string_view text) {
      size_ = text.size();
      if (size_ <= sizeof short_) {
        if (size_ != 0) std::memcpy(short_, text.data(), size_);
      } else {
        long_.assign(text);
      }
    }
    void clear() { size_ = 0; }
    std::string_view view() const {
      return size_ <= sizeof short_ ? std::string_view(short_, size_) : std::string_view(long_);
    }

   private:
    size_t size_ = 0;
    char short_[128];
    std::string long_;
  };

  struct Doing {
    const char* verb = "";
    Text dos_path;
    Text dos_to;
    Handle handle = 0;
  } doing_;
  // A failure of a call on paths, kept as the call named them until the
  // record is read: most are never read, and a copy of two short texts
  // costs less than the record's own strings.
  struct Recorded {
    bool pending = false;  // failure_ is to be written from this
    const char* verb = "";
    Text dos_path;
    Text dos_to;
    const char* fixed_reason = nullptr;  // the reason, when of static storage
    std::string reason;                  // else the reason
  } recorded_;
  Cause failure_;
  Paths* unresolved_ = nullptr;  // the host paths of failure_ are still to be found
  bool kept_ = false;
};

// A DOS path that a host could not resolve, as the record names it: the
// drive it names (the current one where it names none) and the rest as
// written, its leading backslashes taken off, for the host to put below
// that drive's folder.
struct UnresolvedPath {
  char drive = 0;
  std::string rest;
};
UnresolvedPath SplitUnresolved(const std::string& dos_path, char current_drive);

}  // namespace dos
