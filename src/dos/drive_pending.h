// Exactly once when a copy is taken at once, written once over a host's
// primitives. A copy is tied to its source by a pending record beside its
// body in the destination, durable before the copy is published: the body
// under a hidden name H, the record M naming the source (its host path,
// device, inode, length and times) and H. Where the host allows, M is an
// empty file that carries all of it in its name, so that the folder's flush
// makes it durable with no write and no flush of its own (a record too long
// for a name is written in the file and flushed, as older runs wrote every
// record). M is made, H flushed, the folder flushed (one commit for both
// names), H published by a move that never replaces, the folder flushed,
// the source deleted after its identity check, and M removed once the
// source's folder is flushed (one flush for a batch of deletes). A later run
// that holds the folder settles each M a gone run left: H still there means
// it was never published (both go); H gone means it was, so the source goes
// if it is still the file copied, and then M. The source's own name is never
// touched before its delete, so its lease, its change time and its
// producers stay as they are.
//
// `Host` is the machine (a DriveDos); `Folder` is its held folder. Beside
// the machine's own calls it gives: kRecordInName (whether a record may be
// carried in a name), BodyOf (a made file's body: folder, number, hidden name
// and identity), SourceIdentity and RecordPathOf (of the source's handle),
// MakeRecordFile (an empty file of a name, never replacing, locked),
// WriteRecordFile and ReadRecordFile (written whole and flushed; read),
// OpenLeft, HeldByOther, CloseRecord and RemoveName (a name a gone run left),
// FlushEntries (a folder's names), StatName, StatPath and PlaceIdentity
// (identity, length, times, links), and FailHost, NameUnfit and Missing (its
// error codes). A record file is the host's token `intptr_t` (-1: none); host
// errors are its own codes (errno, Win32), 0 for none.
#pragma once

#include <algorithm>
#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "dos/dos.h"
#include "dos/drive_dos.h"
#include "dos/file_identity.h"
#include "dos/hidden_name.h"
#include "dos/new_files.h"
#include "dos/pending_record.h"

namespace dos {

// What a look at a host name tells: the file's identity, length and times,
// and how many names it has.
struct HostStat {
  FileIdentity identity;
  uint64_t links = 1;
};

template <class Host, class Folder>
class DrivePending {
 public:
  explicit DrivePending(Host& host) : host_(host) {}
  DrivePending(const DrivePending&) = delete;
  DrivePending& operator=(const DrivePending&) = delete;

  // Dos::commit_copy: the copy's record before its publish.
  Status CommitCopy(Handle copy, Handle source);
  // Dos::delivered_before: the records a gone run left, taken over.
  Status DeliveredBefore(const std::string& path, bool& delivered);

  // A file the host deleted: a source (its record goes with the next flush
  // of its folder) or the copy of an earlier delivery (its source is no
  // longer delivered, and is copied afresh).
  void FileDeleted(uint64_t dev, uint64_t ino, const Folder& folder);
  // Settles the records `names` (in the folder, of runs that are gone): a
  // body still there was never published (it goes, and the record); a body
  // gone was published, so its source goes if it is still the file copied,
  // then the record.
  void Settle(const Folder& folder, const std::vector<std::string>& names);
  // The machine's end: the records of deleted sources go once their folders
  // are flushed; those of copies whose sources are not yet deleted (or whose
  // folders could not be flushed) stay for the next run to settle.
  void End();

 private:
  // The record that ties a published copy to its source, until the source
  // is deleted.
  struct Record {
    intptr_t file = -1;  // open and locked for the run's life
    Folder folder{};
    std::string name;
    uint64_t dev = 0;  // the source's identity
    uint64_t ino = 0;
    // Taken over from a gone run whose copy was published: the source, if
    // it is still this file, was delivered already.
    bool delivered = false;
    FileIdentity identity;
    uint64_t copy_dev = 0;  // the published copy, while it stands
    uint64_t copy_ino = 0;
    // The source is deleted, its folder not yet flushed: the record goes
    // with the next flush of that folder.
    bool source_gone = false;
    Folder source_folder{};
  };

  // Makes the record of the copy `file` of the source at `source_path`:
  // carried in its name where it fits one (the folder's flush by the caller
  // makes it durable), else written and flushed.
  Status Write(NewFile& file, std::string source_path, const FileIdentity& source);
  // A record whose copy was given up goes with it.
  void Drop(uint64_t dev, uint64_t ino);
  void SourceDeleted(uint64_t dev, uint64_t ino, const Folder& source_folder);
  // Flushes the folders of the deleted sources whose records still stand,
  // and removes the records of those that were flushed.
  void FlushDeleted();
  void Remove(const Record& record) {
    host_.RemoveName(record.folder, record.name);
    host_.CloseRecord(record.file);
  }

  Host& host_;
  std::vector<Record> records_;
};

// The deleted sources whose records wait for one flush of their folders.
// A record stays until then, so a stop meanwhile leaves it to the next run,
// which finds its source gone (or back after a power cut, and delivered).
constexpr size_t kDeletedBatch = 32;

template <class Host, class Folder>
Status DrivePending<Host, Folder>::Write(NewFile& file, std::string source_path,
                                         const FileIdentity& source) {
  PendingRecord record;
  record.name = file.name;
  record.source = std::move(source_path);
  record.source_identity = source;
  Folder folder{};
  uint64_t number = 0;
  if (const int err = host_.BodyOf(file, folder, number, record)) return host_.FailHost(err);
  const uint64_t n = ++host_.hidden_count;
  // The record in the name of an empty file where it fits one and the
  // folder takes the name; else in the file, written and flushed. Both are
  // locked for the run's life: a run of another host or PID namespace
  // leaves a live record alone.
  std::string name = Host::kRecordInName ? PendingRecordName(host_.run, n, number, record) : "";
  intptr_t made = -1;
  int err = 0;
  if (!name.empty()) {
    err = host_.MakeRecordFile(folder, name, made);
    if (err != 0 && host_.NameUnfit(err)) name.clear();
  }
  const bool written = name.empty();
  if (written) {
    name = PendingName(host_.run, n);
    err = host_.MakeRecordFile(folder, name, made);
  }
  if (err != 0) return host_.FailHost(err);
  if (written) {
    if (const int failed = host_.WriteRecordFile(made, EncodePendingRecord(record))) {
      host_.RemoveName(folder, name);
      host_.CloseRecord(made);
      return host_.FailHost(failed);
    }
  }
  Record kept;
  kept.file = made;
  kept.folder = folder;
  kept.name = std::move(name);
  kept.dev = source.device;
  kept.ino = source.inode;
  records_.push_back(std::move(kept));
  return Status::Ok();
}

template <class Host, class Folder>
void DrivePending<Host, Folder>::Drop(uint64_t dev, uint64_t ino) {
  std::erase_if(records_, [&](const Record& r) {
    if (r.source_gone || r.dev != dev || r.ino != ino) return false;
    Remove(r);
    return true;
  });
}

template <class Host, class Folder>
void DrivePending<Host, Folder>::FileDeleted(uint64_t dev, uint64_t ino, const Folder& folder) {
  // The copy of an earlier delivery deleted by this run (the name probe
  // takes an empty file for a free name) is a delivery undone: its record
  // goes, and its source is copied afresh.
  std::erase_if(records_, [&](const Record& r) {
    if (!r.delivered || r.source_gone || r.copy_dev != dev || r.copy_ino != ino) return false;
    Remove(r);
    return true;
  });
  SourceDeleted(dev, ino, folder);
}

template <class Host, class Folder>
void DrivePending<Host, Folder>::SourceDeleted(uint64_t dev, uint64_t ino,
                                               const Folder& source_folder) {
  size_t waiting = 0;
  for (Record& r : records_) {
    if (!r.source_gone && r.dev == dev && r.ino == ino) {
      r.source_gone = true;
      r.source_folder = source_folder;
    }
    if (r.source_gone) ++waiting;
  }
  if (waiting >= kDeletedBatch) FlushDeleted();
}

template <class Host, class Folder>
void DrivePending<Host, Folder>::FlushDeleted() {
  std::vector<Folder> flushed;
  std::vector<Folder> failed;
  const auto among = [](const std::vector<Folder>& list, const Folder& f) {
    return std::find(list.begin(), list.end(), f) != list.end();
  };
  std::erase_if(records_, [&](const Record& r) {
    if (!r.source_gone || among(failed, r.source_folder)) return false;
    // The deletes are durable before the word that they are due goes; a
    // record left by a failed flush waits for the next, or the next run.
    if (!among(flushed, r.source_folder)) {
      if (host_.FlushEntries(r.source_folder) != 0) {
        failed.push_back(r.source_folder);
        return false;
      }
      flushed.push_back(r.source_folder);
    }
    Remove(r);
    return true;
  });
}

template <class Host, class Folder>
void DrivePending<Host, Folder>::End() {
  FlushDeleted();
  for (const Record& r : records_) host_.CloseRecord(r.file);
  records_.clear();
}

template <class Host, class Folder>
void DrivePending<Host, Folder>::Settle(const Folder& folder,
                                        const std::vector<std::string>& names) {
  for (const std::string& name : names) {
    const intptr_t file = host_.OpenLeft(folder, name);
    if (file == -1) continue;
    // Carried in its name, or written in the file (by older runs, or where
    // the name would not fit).
    PendingRecord written;
    const bool in_name = ParsePendingRecordName(name, written);
    std::string text;
    if (host_.HeldByOther(file) || (!in_name && !host_.ReadRecordFile(file, text))) {
      host_.CloseRecord(file);
      continue;
    }
    if (!in_name) written = ParsePendingRecord(text);
    const std::string& body = written.body;
    HostStat st;
    bool settled = true;
    bool published = false;
    const int look = body.empty() ? 0 : host_.StatName(folder, body, st);
    if (!body.empty() && look == 0) {
      // The body still there under its hidden name: never published, unless
      // a publish by a link and an unlink stopped between the two, so that
      // another name holds the same file: the mail's name, or the name a
      // consumer took it away under (a second link). Its hidden name goes
      // either way. A consumer that deleted the mail at once leaves nothing
      // to tell by: that one the next pass delivers again.
      HostStat mail;
      const std::string& named = written.name;
      published = st.links > 1 || (!named.empty() && host_.StatName(folder, named, mail) == 0 &&
                                   mail.identity.device == st.identity.device &&
                                   mail.identity.inode == st.identity.inode);
      host_.RemoveName(folder, body);
    } else if (!body.empty() && host_.Missing(look)) {
      published = true;
    } else if (!body.empty()) {
      settled = false;  // the body could not be looked at: ask again next time
    }
    // Published: if the source is still the file copied, this run takes the
    // record over and its copy sees the earlier delivery, so that the source
    // goes as a move (logged and shown), never copied twice.
    FileIdentity source;
    if (published && !written.source.empty() && host_.StatPath(written.source, source) &&
        written.source_identity && source == *written.source_identity) {
      Record taken;
      taken.file = file;
      taken.folder = folder;
      taken.name = name;
      taken.dev = source.device;
      taken.ino = source.inode;
      taken.identity = *written.source_identity;
      taken.delivered = true;
      taken.copy_dev = written.copy_device;
      taken.copy_ino = written.copy_inode;
      records_.push_back(std::move(taken));
      continue;  // the record stays, held by this run, until the source goes
    }
    if (settled) host_.RemoveName(folder, name);
    host_.CloseRecord(file);
  }
}

template <class Host, class Folder>
Status DrivePending<Host, Folder>::DeliveredBefore(const std::string& path, bool& delivered) {
  host_.Begin("check", path);
  delivered = false;
  typename Host::Place place;
  if (const uint16_t code = host_.paths.Resolve(path, place)) return host_.Fail(code);
  FileIdentity now;
  if (place.host_name.empty() || place.wildcard || host_.KindOf(place) != DriveEntry::kFile ||
      !host_.PlaceIdentity(place, now)) {
    return Status::Ok();
  }
  for (const Record& r : records_) {
    if (r.delivered && !r.source_gone && r.identity == now) delivered = true;
  }
  return Status::Ok();
}

template <class Host, class Folder>
Status DrivePending<Host, Folder>::CommitCopy(Handle copy, Handle source) {
  host_.Begin("write out", copy);
  auto* file = host_.files.Find(copy);
  auto* from = host_.files.Find(source);
  if (!file || !from) return host_.Fail(kInvalidHandle);
  if (!file->made || file->made->published || !file->made->named_body || from->made) {
    return host_.commit(copy);
  }
  NewFile& made = *file->made;
  // Bytes that never reached the copy refuse it here, before a record of it
  // is made.
  if (const Status out = host_.WrittenOut(made); !out.ok()) return out;
  if (const Status body = host_.MakeBody(made); !body.ok()) return body;
  FileIdentity id;
  if (const Status known = host_.SourceIdentity(*from, id); !known.ok()) return known;
  // The record before the body's flush: on a journalled file system the
  // one commit of that flush takes both, and the folder's flush after it
  // finds little left to do.
  if (const Status recorded = Write(made, host_.RecordPathOf(*from), id); !recorded.ok()) {
    return recorded;
  }
  // The body, then the body and the record in one commit of the folder,
  // then the publish; a copy given up takes its record with it.
  Status done = host_.Flush(*file);
  if (done.ok()) done = host_.FlushFolder(*file);
  if (done.ok()) done = host_.Publish(made);
  if (!done.ok()) {
    Drop(id.device, id.inode);
    return done;
  }
  return host_.FlushFolder(*file);
}

}  // namespace dos
