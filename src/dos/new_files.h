// The files a machine has made and not yet published on its host.
//
// A file the program creates is invisible on the host until it is whole. The
// machine keeps it here with what the program sees of it (its folder and DOS
// name, the handles open on it, a date and time set on it) and publishes it
// under its name, never replacing anything there, when it is committed or
// closed with content, and before any call that could make its absence
// observable or lose it: a call that changes another name on the host, a
// rename, a host program, the end of the process. Until then the program's
// own lookups, searches and listings see it as if it stood there. An empty
// file that is created and deleted again never reaches the host at all.
//
// The host keeps the file's bytes in a body of its own making (a nameless
// file, or one under a hidden name): `body` is the host's token for it, and
// there is none until the first byte is written or the file is published.
#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "dos/dos.h"

namespace dos {

struct NewFile {
  uint64_t folder = 0;     // the host's token for the folder it lies in
  std::string name;        // its DOS name in that folder
  std::string path;        // the DOS path it was created under
  uint8_t attribute = 0;   // as created: kAttrReadOnly makes it read-only
  int64_t created_ns = 0;  // when it was created: its time until it has a body
  intptr_t body = -1;      // the host's body; -1: none yet
  uint32_t handles = 0;    // handles open on it
  bool published = false;  // it stands on the host under its name now
  bool removed = false;    // the program deleted it while handles were open
  // Made by create_new: its body has a hidden name from the start, never
  // none, so that a record on the host can name it (a copy's).
  bool named_body = false;

  // A date and time set while it had no body, to reach the body when it is
  // made: the packed words, and the exact time they stand for.
  bool time_set = false;
  int64_t time_ns = 0;

  // Bytes the program wrote to it that never reached its body (the write of
  // gathered bytes failed, or the medium took only part of them): it is
  // never published, and `lost` is what its calls meet from then on (ok: the
  // medium was full).
  bool lost_bytes = false;
  Status lost = Status::Ok();
  std::string lost_reason;  // the host's words when it happened

  bool has_body() const { return body != -1; }
  // Its time while it has no body: the one set, or its creation.
  int64_t bodiless_ns() const { return time_set ? time_ns : created_ns; }
};

// The host's side of a made file: where its body lies, in the folder it was
// made in (or published into) and under a hidden name there until it is
// published.
template <class Folder>
struct MadeBody {
  Folder folder{};
  std::string hidden;   // its hidden name; empty: nameless, or published
  uint64_t number = 0;  // the number in its hidden name
  // Its device and inode, once a look at it has told (ino 0: not yet).
  uint64_t dev = 0;
  uint64_t ino = 0;
};

class NewFiles {
 public:
  // What the machine is to do with a file after a call on it.
  enum class Then : uint8_t {
    kKeep,     // nothing: it stays as it is
    kPublish,  // give it its name on the host now
    kForget,   // the record goes; a body it has goes with it unless published
  };

  // A new file, with one handle open on it.
  NewFile& Create(uint64_t folder, std::string_view name, std::string_view path, uint8_t attribute,
                  int64_t now_ns);
  // The unpublished file of that name in the folder, or null.
  NewFile* Find(uint64_t folder, std::string_view name);
  // The unpublished files of a folder, in name order.
  std::vector<NewFile*> InFolder(uint64_t folder);
  // The first unpublished file of a folder whose name comes after `after`
  // and passes `match`, or null: a search's next made file, found without
  // gathering the folder's files first.
  template <class Match>
  NewFile* NextInFolder(uint64_t folder, std::string_view after, Match&& match) {
    if (files_.empty()) return nullptr;
    for (auto it = files_.upper_bound(View{folder, after});
         it != files_.end() && it->first.first == folder; ++it) {
      if (match(it->first.second)) return it->second.get();
    }
    return nullptr;
  }
  // Every unpublished file: what must be published before a call that
  // could make the absence of one observable.
  std::vector<NewFile*> Unpublished();
  bool empty() const { return files_.empty(); }

  // One more handle open on the file.
  static void Opened(NewFile& file) { ++file.handles; }
  // A handle closes: a file is published when its last handle closes and it
  // has content; an empty one stays unpublished (and seen) until it is
  // deleted, committed or the process ends.
  Then Closed(NewFile& file, uint64_t size);
  // Whether that close turns on the size: only the last handle of a file
  // neither published nor deleted does, so the host is asked only then.
  static bool SizeDecides(const NewFile& file) {
    return file.handles <= 1 && !file.removed && !file.published;
  }
  // A commit publishes the file, empty or not.
  static Then Committed(const NewFile& file) {
    return file.published ? Then::kKeep : Then::kPublish;
  }
  // The program deletes it: it goes now, or with its last handle.
  Then Removed(NewFile& file);
  // The host has given it its name.
  void Published(NewFile& file);
  // Drops the record (after kForget).
  void Forget(NewFile& file);

 private:
  using Key = std::pair<uint64_t, std::string>;
  // Orders keys with a name held or only viewed, so that a lookup makes no
  // string.
  struct Order {
    using is_transparent = void;
    template <class A, class B>
    bool operator()(const A& a, const B& b) const {
      if (a.first != b.first) return a.first < b.first;
      return std::string_view(a.second) < std::string_view(b.second);
    }
  };
  using View = std::pair<uint64_t, std::string_view>;
  using Files = std::map<Key, std::unique_ptr<NewFile>, Order>;
  Files files_;  // unpublished, by folder and name
  // The file made or found last while it stays in files_ (null once any
  // leaves it): a file is named by call after call while it is made,
  // probed and deleted.
  NewFile* last_ = nullptr;
  // The entry of the file forgotten last, with its record, for the next.
  Files::node_type spare_;
  std::vector<std::unique_ptr<NewFile>> open_;  // published or removed, handles still open
};

// Publishes every file not yet published by `publish` (a Status of a
// NewFile&), before a call that could make the absence of one observable or
// lose it; a file published with no handle open on it needs no record any
// more and goes by `forget`. The first failure is returned; the files that
// failed stay unpublished.
template <class Publish, class Forget>
Status PublishEach(NewFiles& made, Publish publish, Forget forget) {
  Status first = Status::Ok();
  for (NewFile* file : made.Unpublished()) {
    const Status published = publish(*file);
    if (!published.ok() && first.ok()) first = published;
    if (file->published && file->handles == 0) forget(*file);
  }
  return first;
}

}  // namespace dos
