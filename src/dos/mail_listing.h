// The files of a folder that the built-in DIR lists as mail, written once
// over a host's look at each: a file another process writes is left for a
// later pass; where the host cannot see its writers, a file counts only
// once two looks at it, the settle time apart, agree; the rest are listed
// with their times. What is left out is told on the host's error stream.
#pragma once

#include <cstdint>
#include <set>
#include <string>
#include <vector>

#include "dos/dir_runner.h"
#include "dos/dos_wildcard.h"
#include "dos/settle.h"

namespace dos {

// What the host saw of one name of the listing.
struct SeenFile {
  enum State : uint8_t {
    kNone,     // no mail: a link, a folder, a name gone, not this user's to read
    kFailed,   // the host could not look at it: the listing fails (recorded)
    kWriting,  // another process writes it
    kUnseen,   // its writers cannot be seen: it waits for the settle time
    kMail,
  };
  State state = kNone;
  Look look;  // with kUnseen and kMail; its modified_ns is the listed time
};

// `listing` maps DOS forms to the host's names; `see(form, names)` gives a
// SeenFile; `look_again(form, names, look)` looks once more (false: gone);
// `now()` is the host's monotonic clock and `pause(nanos)` waits. False
// when a file could not be looked at.
template <class Listing, class See, class LookAgain, class Now, class Pause>
bool ListMail(const std::string& directory, const Listing& listing, const std::string& pattern,
              const std::set<std::string>& own_names, int64_t settle_ns, bool out_of_sight,
              std::vector<ListedFile>& listed, std::vector<std::string>& told, See see,
              LookAgain look_again, Now now, Pause pause) {
  // The walk's entries live only as long as their step of it: a file
  // that waits keeps its own form and names (the names are a view where
  // the listing gives one).
  struct Settling {
    std::string form;
    typename Listing::mapped_type names;
    Look look;
  };
  std::vector<Settling> settling;
  std::vector<std::string> writing;
  // Room for every form at once: most of a spool's folder is listed, and an
  // array grown by doubling would hold its old and new storage together.
  listed.reserve(listed.size() + listing.size());
  const int64_t first_look = now();
  for (const auto& [form, names] : listing) {
    if (!MatchDosPattern(pattern, form) || own_names.count(form) != 0) continue;
    const SeenFile seen = see(form, names);
    switch (seen.state) {
      case SeenFile::kNone:
        break;
      case SeenFile::kFailed:
        return false;
      case SeenFile::kWriting:
        writing.push_back(form);
        break;
      case SeenFile::kUnseen:
        settling.push_back({form, names, seen.look});
        break;
      case SeenFile::kMail:
        listed.push_back({seen.look.modified_ns, form});
        break;
    }
  }
  // The second look, the settle time after the first.
  std::vector<std::string> unsettled;
  if (!settling.empty()) {
    if (const int64_t wait = first_look + settle_ns - now(); wait > 0) pause(wait);
    for (const Settling& file : settling) {
      Look again;
      if (look_again(file.form, file.names, again) && again == file.look) {
        listed.push_back({file.look.modified_ns, file.form});
      } else {
        unsettled.push_back(file.form);
      }
    }
  }
  TellLeftOut(told, directory, writing, "another process was writing it");
  if (!unsettled.empty()) {
    told.push_back(UnseenWriters(directory, out_of_sight, settle_ns));
    TellLeftOut(told, directory, unsettled, "it was still changing");
  }
  return true;
}

}  // namespace dos
