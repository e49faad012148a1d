#include "transfer/block_copy.h"

#include "fail/checked.h"
#include "fail/errors.h"
#include "files/error_map.h"

namespace transfer {
namespace {

// A source listed at the start of the run that has gone since stops the
// copy with "File not found", as a rename of it would; the binary open would
// otherwise create it empty and deliver an empty copy. The test is a find
// first on the machine, which creates nothing. A wildcard name is left to the
// open, which refuses it with its own error.
void SourceMustExist(files::FileLayer& files, dos::Dos& dos, const std::string& SOURCE) {
  bool wildcard = false;
  const std::string path = files.CompletePath(SOURCE, &wildcard);
  if (wildcard) return;
  dos::FindArea area;
  const dos::Status st = dos.find_first(path, 0, area);
  if (st.critical) fail::Raise(files::CriticalError(dos, st));
  if (!st.ok()) fail::Raise(fail::kFileNotFound);
}

// After a stop inside the copy: both files closed, the destination removed.
// The stop that brought us here is the one that counts, so errors of the
// clean-up itself are dropped.
void Abandon(files::FileLayer& files, int32_t s, int32_t d, const std::string& DEST) {
  try {
    files.CLOSEFILES({s, d});
  } catch (const fail::Stop&) {
  }
  try {
    files.DELETEFILE(DEST);
  } catch (const fail::Stop&) {
  }
}

// Whether the source is still to be found, asked after its delete broke
// off. Only a clear "not there" counts as gone; any other answer keeps the
// copy, since a file twice is better than a file lost.
bool SourceStillThere(files::FileLayer& files, dos::Dos& dos, const std::string& SOURCE) {
  try {
    dos::FindArea area;
    const dos::Status st = dos.find_first(files.CompletePath(SOURCE), 0, area);
    return st.ok() || st.critical || (st.code != dos::kFileNotFound && st.code != dos::kNoMoreFiles);
  } catch (const fail::Stop&) {
    return true;
  }
}

// The carry flag of a date and time call: set, the call failed with the
// code in AX.
void TimeCallMustSucceed(dos::Dos& dos, const files::REGTYPE& REGS) {
  if ((REGS.FLAGS & 0x0001) != 0) fail::Raise(files::AccessError(dos, dos::Status::Fail(REGS.AX)));
}

}  // namespace

void FILECOPY(files::FileLayer& files, console::Console& console, dos::Dos& dos,
              fail::StepCheck& check, const std::string& SOURCE, const std::string& DEST) {
  // The file numbers are kept as single-precision reals and used as whole
  // numbers.
  float S = 0;
  float D = 0;
  int32_t A = 0;
  int32_t B = 0;
  bool deleting = false;  // the source's delete has begun
  files::REGTYPE REGS;
  const auto num = [](float f) { return static_cast<int32_t>(f); };

  // 1.
  check.BeforeStep();
  console.SETCOLOURS(7, 0);

  // 2. The source, which must still be there.
  check.BeforeStep();
  S = files.NEXTFREE();
  SourceMustExist(files, dos, SOURCE);
  files.OPENBINARY(SOURCE, num(S));

  // 3. The destination, taken after the source is open so the numbers
  // differ. A destination with content (the untested digit-5 name of the
  // probe) is refused before anything is written: writing into it would
  // leave its old bytes behind the new ones.
  check.BeforeStep();
  D = files.NEXTFREE();
  bool taken = false;
  try {
    files.OPENBINARY(DEST, num(D));
    taken = files.FILELENGTH(num(D)) > 0;
  } catch (...) {
    // The open may have created the destination before it failed: an empty
    // file under the name would look delivered.
    try {
      files.CLOSEFILES({num(S), num(D)});
    } catch (const fail::Stop&) {
    }
    files.RemoveIfEmpty(DEST);
    throw;
  }
  if (taken) {
    files.CLOSEFILES({num(S), num(D)});
    fail::Raise(fail::kFileAlreadyExists);
  }

  try {
    // 4. Whole blocks.
    check.BeforeStep();
    A = fail::Divide32(files.FILELENGTH(num(S)), kBlockSize);

    // 5. One buffer for every whole block; the count runs on in place.
    check.BeforeStep();
    if (A != 0) {
      std::string buffer(static_cast<size_t>(kBlockSize), ' ');
      const std::string progress = "Moving " + SOURCE + " to " + DEST + " ";
      for (int32_t I = 1; I <= A; I = fail::Add32(I, 1)) {
        check.BeforeStep();
        files.READBLOCK(num(S), buffer);

        check.BeforeStep();
        console.SETCOLOURS(14, 6);
        console.PLACECURSOR(12, 15);
        console.SHOWTEXT(progress);
        console.SHOWNUMBER(I);
        console.ENDLINE();

        check.BeforeStep();
        files.WRITEBLOCK(num(D), buffer);
      }
    }

    // 6. The last part; the length is taken again.
    check.BeforeStep();
    B = fail::Modulo32(files.FILELENGTH(num(S)), kBlockSize);

    // 7. Its own buffer of the exact length, no progress line.
    check.BeforeStep();
    if (B != 0) {
      std::string last(static_cast<size_t>(B), ' ');
      files.READBLOCK(num(S), last);
      files.WRITEBLOCK(num(D), last);
    }

    // The copy must be the whole file: a source that changed its length
    // while it was copied (a writer still appending to it, or a file cut
    // short, whose missing bytes the reads would have filled with zeros)
    // stops the copy here, before its source can be deleted. The copy goes,
    // the source stays, and the next run moves it whole.
    check.BeforeStep();
    if (files.FILELENGTH(num(D)) != files.FILELENGTH(num(S))) fail::Raise(fail::kInputPastEnd);

    // 8. Date and time through one register block: what 5700h returns in CX
    // and DX goes straight into 5701h. A call that fails (carry set) stops
    // the copy: a copy with the wrong date would break the oldest-first
    // order of whoever takes the files on.
    check.BeforeStep();
    REGS.AX = 0x5700;
    REGS.BX = files.FILEHANDLE(num(S));
    files.SYSCALL(0x21, REGS, REGS);
    TimeCallMustSucceed(dos, REGS);
    REGS.AX = 0x5701;
    REGS.BX = files.FILEHANDLE(num(D));
    files.SYSCALL(0x21, REGS, REGS);
    TimeCallMustSucceed(dos, REGS);

    // The copy reaches stable storage, data and directory entry, before its
    // source may go.
    check.BeforeStep();
    const dos::Status committed = dos.commit(files.FILEHANDLE(num(D)));
    if (!committed.ok()) fail::Raise(files::AccessError(dos, committed));

    // 9. The last-named closes first: the source before the destination.
    check.BeforeStep();
    files.CLOSEFILES({num(D), num(S)});

    // 10.
    check.BeforeStep();
    deleting = true;
    files.DELETEFILE(SOURCE);
  } catch (...) {
    // A stop, or memory running out for a buffer. Before its delete the
    // source is whole: the destination goes, so the next run moves the file
    // afresh under its own name and nothing is delivered half or twice. A
    // delete that broke off after the source went (a failing search for
    // further matches) leaves the copy, whole and on disk, as the file.
    if (!deleting || SourceStillThere(files, dos, SOURCE)) {
      Abandon(files, num(S), num(D), DEST);
    }
    throw;
  }
}

}  // namespace transfer
