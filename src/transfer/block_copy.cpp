#include "transfer/block_copy.h"

#include <algorithm>

#include "fail/checked.h"
#include "fail/errors.h"
#include "fail/hardware_error.h"
#include "fail/line_mark.h"
#include "transfer/abandon.h"
#include "transfer/earlier_delivery.h"

namespace transfer {
namespace {

// The copy is tied to the source file it read: the name must still stand for
// that file, unchanged since the copy began. A source replaced, rewritten,
// grown or cut meanwhile is another process's file now: the run stops
// ("Permission denied", as for a file another process holds) and the source
// stays for the next run.
void SourceMustBeUnchanged(files::FileLayer& files, const std::string& SOURCE,
                           const dos::FileIdentity& copied) {
  if (!files.StillSame(SOURCE, copied)) {
    fail::RaiseWith(fail::kPermissionDenied,
                    "the source " + SOURCE +
                        " is no longer the file that was copied (replaced, rewritten or written "
                        "to meanwhile); it stays for the next run");
  }
}

// A read must bring every byte the length promised: fewer is a source cut
// short under the copy, never a block to fill with zeros. A read the host
// broke off (a damaged medium) brings what came before the trouble, and the
// read of the rest meets the trouble itself: that read's failure is the
// cause. Only a rest that reads as the end is a source cut short.
void ReadMustBeWhole(files::FileLayer& files, const std::string& SOURCE, int32_t number,
                     int32_t expected) {
  const int32_t at = files.Position(number);
  if (at != expected) {
    std::string rest(static_cast<size_t>(expected - at), ' ');
    files.READBLOCK(number, rest);
    fail::RaiseWith(fail::kInputPastEnd, "the source " + SOURCE +
                                             " gave fewer bytes than its length: it was cut "
                                             "short during its copy; it stays for the next run");
  }
}

// The buffers of the whole blocks and of the last part, kept from one copy
// to the next instead of made and filled anew for every file: a read fills
// its buffer to the end (the layer zeroes what a short read did not bring)
// before anything of it is written, so what a buffer held before never
// reaches a copy.
std::string& BlockBuffer(size_t size) {
  static std::string block;
  block.resize(size);
  return block;
}
std::string& LastBuffer(size_t size) {
  static std::string last;
  last.resize(size);
  return last;
}

// The carry flag of a date and time call: set, the call failed with the
// code in AX.
void TimeCallMustSucceed(dos::Dos& dos, const files::REGTYPE& REGS) {
  if ((REGS.FLAGS & 0x0001) != 0) fail::Raise(fail::AccessError(dos, dos::Status::Fail(REGS.AX)));
}

}  // namespace

void FILECOPY(files::FileLayer& files, console::Console& console, dos::Dos& dos,
              fail::StepCheck& check, const std::string& SOURCE, const std::string& DEST,
              const std::vector<std::string>& taken) {
  const fail::ScopedMark copy_mark(kBlockCopyMark);
  // The file numbers are kept as single-precision reals and used as whole
  // numbers.
  float S = 0;
  float D = 0;
  int32_t A = 0;
  int32_t B = 0;
  files::REGTYPE REGS;
  const auto num = [](float f) { return static_cast<int32_t>(f); };

  check.BeforeStep();
  console.SETCOLOURS(7, 0);

  // The source, which must still be there: it is opened for reading only,
  // so a source gone since the listing stops the copy with "File not found"
  // instead of being made anew, empty, and delivered. The copy is tied to
  // the file opened here.
  check.BeforeStep();
  S = files.NEXTFREE();
  files.OpenToRead(SOURCE, num(S));
  Abandon close_source(files, {num(S)});
  const dos::FileIdentity copied = files.Identity(num(S));
  // Only what can be finished is begun: a source that could not be deleted
  // after its copy (read-only, on a read-only mount, in a folder this user
  // may not change) stops the run before anything is copied, instead of
  // being delivered again on every pass.
  files.MustBeDeletable(SOURCE);

  // A name the probe found taken may hold this file's earlier delivery, by
  // a run stopped between publishing the copy and deleting its source, and
  // so may the untested digit-5 name: then the source goes without a second
  // copy.
  check.BeforeStep();
  std::vector<std::string> candidates = taken;
  candidates.push_back(DEST);
  std::sort(candidates.begin(), candidates.end());
  candidates.erase(std::unique(candidates.begin(), candidates.end()), candidates.end());
  // The machine may know so even where the copy is gone (a consumer took
  // it): the record of the stopped run's publish.
  const bool delivered = files.DeliveredBefore(SOURCE);
  for (const std::string& candidate : candidates) {
    if (delivered || (files.Look(candidate) == files::Presence::kThere &&
                      IsEarlierDelivery(files, SOURCE, candidate))) {
      check.BeforeStep();
      files.CLOSEFILES({num(S)});
      SourceMustBeUnchanged(files, SOURCE, copied);
      files.DELETEFILE(SOURCE);
      return;
    }
  }

  // The destination, taken after the source is open so the numbers differ,
  // is a file of the copy's own, made where no name stands: a name taken
  // meanwhile (an empty file or a link planted there, or the untested digit-5
  // name of the probe) is refused before anything is written, and nothing of
  // another file is ever written into. Until it is published the copy is
  // invisible on the host, and a stop throws it away unseen, so the next run
  // moves the file afresh under its own name and nothing is delivered half
  // or twice.
  check.BeforeStep();
  D = files.NEXTFREE();
  Abandon abandon(files, {num(S)});
  try {
    files.CreateNew(DEST, num(D));
  } catch (fail::Raised& raised) {
    if (raised.reason == fail::ErrorCode(fail::kFileAlreadyExists)) {
      raised.detail = "cannot copy to " + DEST +
                      ": a file stands under the name (another process put it there "
                      "meanwhile); nothing was written into it and the source stays";
    }
    throw;
  }
  abandon.OwnCopy(num(D));

  // The number of whole blocks.
  check.BeforeStep();
  A = fail::Divide32(files.FILELENGTH(num(S)), kBlockSize);

  // One buffer for every whole block; the count runs on in place.
  check.BeforeStep();
  int32_t read = 0;
  if (A != 0) {
    std::string& buffer = BlockBuffer(static_cast<size_t>(kBlockSize));
    const std::string progress = "Moving " + SOURCE + " to " + DEST + " ";
    for (int32_t I = 1; I <= A; I = fail::Add32(I, 1)) {
      check.BeforeStep();
      files.READBLOCK(num(S), buffer);
      read = fail::Add32(read, kBlockSize);
      ReadMustBeWhole(files, SOURCE, num(S), read);

      check.BeforeStep();
      console.SETCOLOURS(14, 6);
      console.PLACECURSOR(12, 15);
      console.SHOWLINE(progress, I);

      check.BeforeStep();
      files.WRITEBLOCK(num(D), buffer);
    }
  }

  // The length of the last part; the length is taken again.
  check.BeforeStep();
  B = fail::Modulo32(files.FILELENGTH(num(S)), kBlockSize);

  // The last part in its own buffer of the exact length, no progress line.
  check.BeforeStep();
  if (B != 0) {
    std::string& last = LastBuffer(static_cast<size_t>(B));
    files.READBLOCK(num(S), last);
    ReadMustBeWhole(files, SOURCE, num(S), fail::Add32(read, B));
    files.WRITEBLOCK(num(D), last);
  }

  // The copy must be the whole file: a source that changed its length
  // while it was copied (a writer still appending to it, or a file cut
  // short) stops the copy here, before its source can be deleted. The copy
  // goes, the source stays, and the next run moves it whole.
  check.BeforeStep();
  if (files.FILELENGTH(num(D)) != files.FILELENGTH(num(S))) {
    fail::RaiseWith(fail::kInputPastEnd, "the source " + SOURCE +
                                             " changed its length during its copy; it stays "
                                             "for the next run");
  }

  // Date and time through one register block: what 5700h returns in CX and
  // DX goes straight into 5701h. A call that fails (carry set) stops the
  // copy: a copy with the wrong date would break the oldest-first order of
  // whoever takes the files on.
  check.BeforeStep();
  REGS.AX = 0x5700;
  REGS.BX = files.FILEHANDLE(num(S));
  files.SYSCALL(0x21, REGS, REGS);
  TimeCallMustSucceed(dos, REGS);
  REGS.AX = 0x5701;
  REGS.BX = files.FILEHANDLE(num(D));
  files.SYSCALL(0x21, REGS, REGS);
  TimeCallMustSucceed(dos, REGS);

  // The copy is made durable and published whole by the commit, tied to
  // its source by the machine's record until the source is deleted, so
  // that a stop before the delete never leads to a second delivery; the
  // source must still be the file it was copied from. A
  // commit that fails (its name taken on the host meanwhile, a flush the
  // host refuses) leaves the copy to the stop, which throws it away unseen.
  check.BeforeStep();
  SourceMustBeUnchanged(files, SOURCE, copied);
  files.CommitCopy(num(D), num(S));
  abandon.Delivered();

  // Both closed, the last-named first: the source before the destination.
  check.BeforeStep();
  files.CLOSEFILES({num(D), num(S)});

  // The source goes, if it is still the file that was copied.
  check.BeforeStep();
  SourceMustBeUnchanged(files, SOURCE, copied);
  files.DELETEFILE(SOURCE);
}

}  // namespace transfer
