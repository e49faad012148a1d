// The run driver: one unattended pass over the source directory. It takes
// the settings from the command line, puts up the start screen, has the
// source listed once, oldest first, and moves each listed file into the
// destination, by rename on the same drive and by block copy otherwise.
//
// A failing step raises and does not come back: the stop unwinds out of Run
// to the program's entry.
#pragma once

#include <cstdint>

#include "console/console.h"
#include "dos/dos.h"
#include "fail/step_check.h"
#include "files/file_layer.h"
#include "run/run_state.h"

namespace run {

// The report line mark of the run driver, passed at its first step: a stop in
// the driver, the name probe or the log reports line 1.
constexpr uint16_t kDriverMark = 1;

class Driver {
 public:
  Driver(dos::Dos& dos, files::FileLayer& files, console::Console& console, fail::StepCheck& check);

  // The whole run. Returns the exit status: 0 after a normal end, 255 when
  // the run is refused before the start screen. The end of the process
  // (files closed, console given back) is the caller's: fail::FatalStop.
  uint8_t Run();

  const RunState& state() const { return st_; }

 private:
  void FIRSTLINE();
  void DOTHISONE();
  void ProbeDestination();
  void SKIPNAIMER();
  void NAIMER();
  void DONEALREADY();
  void FINISHEDTHISONE();
  void NameTheFilesLeftAlone();
  uint8_t Refuse(const std::vector<std::string>& lines, const std::string& note);

  dos::Dos& dos_;
  files::FileLayer& files_;
  console::Console& console_;
  fail::StepCheck& check_;
  RunState st_;
};

}  // namespace run
