#include "run/driver.h"

#include "fail/line_mark.h"
#include "log/activity_log.h"
#include "run/comline.h"
#include "run/listing.h"
#include "run/refusal.h"
#include "transfer/block_copy.h"
#include "transfer/earlier_move.h"
#include "transfer/findout.h"

namespace run {

Driver::Driver(dos::Dos& dos, files::FileLayer& files, console::Console& console,
               fail::StepCheck& check)
    : dos_(dos), files_(files), console_(console), check_(check) {}

uint8_t Driver::Run() {
  // Program start: the driver's mark is passed at its first step, and the
  // console reads the display's state.
  fail::PassMark(kDriverMark);
  console_.OPENCONSOLE();

  // The arguments. The checks before each step begin inside COMLINE.
  COMLINE(st_.N, st_.A, kMaxArgs, dos_, check_);

  // The stack: the host gives the program its stack, nothing to ask for.
  check_.BeforeStep();

  // Before the start screen: no run without both directories, none on
  // arguments the listing or the machine would misread, none onto itself,
  // none on folders another run holds.
  switch (const Refusal refusal = CheckArguments(files_, dos_, st_.A(1), st_.A(2), st_.A(3))) {
    case Refusal::kNone:
      break;
    case Refusal::kUsage:
      return Refuse(UsageText(), RefusalNote(refusal, {}));
    case Refusal::kArguments:
      return Refuse({dos_.argument_refusal()}, RefusalNote(refusal, dos_.argument_refusal()));
    default:
      return Refuse({RefusalText(refusal)}, RefusalNote(refusal, RefusalText(refusal)));
  }

  check_.BeforeStep();
  console::STARTSCREEN(console_);

  FIRSTLINE();

  check_.BeforeStep();
  console_.CLEARVIEWPORT();

  // The listing: the source listed once, oldest first, into the list file.
  check_.BeforeStep();
  RunListing(dos_, console_, check_, ListingCommand(st_.PROCESSFROMDIR, st_.FILENAME));

  check_.BeforeStep();
  files_.OPENLINES(kListName, kListNumber);

  for (;;) {
    // The loop head: the end of the list ends the loop.
    check_.BeforeStep();
    if (files_.ATEND(kListNumber) != files::kFalse) break;

    check_.BeforeStep();
    st_.A1 = files_.READLINE(kListNumber);

    DOTHISONE();

    // The same drive renames; another drive copies.
    check_.BeforeStep();
    if (SameDrive(st_.PROCESSFROMDIR, st_.PROCESSTODIR)) {
      NAIMER();
    } else {
      check_.BeforeStep();
      console_.PLACECURSOR(12, 24);
      console_.SHOWLINE("Atempting to move " + JoinPath(st_.PROCESSFROMDIR, st_.A1));
      SKIPNAIMER();
    }

    DONEALREADY();

    // GETNEXTONE: back to the loop head.
    check_.BeforeStep();
  }

  FINISHEDTHISONE();
  NameTheFilesLeftAlone();

  // The end of the program: every file still open closed, the console given
  // back; the entry makes this end of the process once the run returns.
  check_.BeforeStep();
  return 0;
}

// FIRSTLINE: the settings from the argument slots; unfilled slots are empty
// texts.
void Driver::FIRSTLINE() {
  check_.BeforeStep();
  st_.PROCESSFROMDIR = st_.A(1);
  st_.PROCESSTODIR = st_.A(2);
  st_.FILENAME = st_.A(3);
  st_.LOGER = st_.A(4);
}

// DOTHISONE: every file's status lines start on a clean viewport.
void Driver::DOTHISONE() {
  check_.BeforeStep();
  console_.CLEARVIEWPORT();
  console_.SETCOLOURS(15, 6);
}

// Both ways begin alike: the collision count cleared, the source and
// destination paths joined from the listed name, then the name probe, which
// may replace D.
void Driver::ProbeDestination() {
  check_.BeforeStep();
  st_.TEMP = 0;
  st_.S = JoinPath(st_.PROCESSFROMDIR, st_.A1);
  st_.D = JoinPath(st_.PROCESSTODIR, st_.A1);

  check_.BeforeStep();
  st_.taken.clear();
  transfer::FINDOUT(files_, check_, st_.PROCESSTODIR, st_.A1, st_.D, st_.TEMP, &st_.taken);
}

// SKIPNAIMER, the other drive: probe, then copy.
void Driver::SKIPNAIMER() {
  ProbeDestination();

  check_.BeforeStep();
  transfer::FILECOPY(files_, console_, dos_, check_, st_.S, st_.D, st_.taken);
}

// NAIMER, the same drive: probe, then rename. The message shows the listed
// name on both sides even when the probe chose another destination name.
void Driver::NAIMER() {
  ProbeDestination();

  check_.BeforeStep();
  console_.PLACECURSOR(12, 14);
  // The source path is S (the probe changes only D); the line is built in
  // one piece.
  std::string line;
  line.reserve(8 + st_.S.size() + 4 + st_.PROCESSTODIR.size() + 1 + st_.A1.size());
  line.append("Moveing ").append(st_.S).append(" to ");
  line.append(st_.PROCESSTODIR).append(1, '\\').append(st_.A1);
  console_.SHOWLINE(line);

  // A rename by a link and an unlink that a stopped run left half done:
  // the source already stands under a taken name, and only its own name
  // goes.
  check_.BeforeStep();
  if (transfer::IsEarlierMove(files_, st_.S, st_.taken)) {
    files_.DELETEFILE(st_.S);
    return;
  }
  files_.RENAMEFILE(st_.S, st_.D);
}

// DONEALREADY: the move logged, the idle colours back.
void Driver::DONEALREADY() {
  check_.BeforeStep();
  activity::LogMoved(files_, dos_, st_.LOGER, st_.PROCESSFROMDIR, st_.A1, st_.PROCESSTODIR);
  console_.SETCOLOURS(7, 0);
}

// FINISHEDTHISONE: the end of the list logged; the list file closed and
// removed.
void Driver::FINISHEDTHISONE() {
  check_.BeforeStep();
  activity::LogNothingLeft(files_, dos_, st_.LOGER);

  check_.BeforeStep();
  files_.CLOSEFILES({kListNumber});

  // Opens it again (creating it if it has gone) so the delete finds it.
  check_.BeforeStep();
  files_.OPENBINARY(kListName, kCleanupNumber);
  files_.CLOSEFILES({kCleanupNumber});

  check_.BeforeStep();
  files_.DELETEFILE(kListName);
}

// The files of the source that the program never sees, since their host
// names have no DOS form, stay on every pass: the host is told of them.
void Driver::NameTheFilesLeftAlone() {
  constexpr size_t kNamed = 20;
  std::string folder;
  if (!CompletedFolder(files_, st_.PROCESSFROMDIR, folder)) return;
  const std::vector<std::string> names = dos_.names_without_form(folder);
  for (size_t k = 0; k < names.size() && k < kNamed; ++k) {
    dos_.tell_host("tarnwick: left alone, its name has no DOS form: " + names[k]);
  }
  if (names.size() > kNamed) {
    dos_.tell_host("tarnwick: and " + std::to_string(names.size() - kNamed) +
                   " more files left alone whose names have no DOS form");
  }
}

// The refusals before the start screen: the text on lines of their own,
// its one line for the host's error stream (cron mail and the journal read
// that one), then the end of the program (at the entry) with the exit
// status of a failure, 255.
uint8_t Driver::Refuse(const std::vector<std::string>& lines, const std::string& note) {
  for (const std::string& line : lines) console_.SHOWLINE(line);
  dos_.tell_host(note);
  return 255;
}

}  // namespace run
