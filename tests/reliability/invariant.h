// What must hold of a spool after a run of the program, whatever stopped it:
// nothing lost, nothing overwritten, nothing delivered half-written, and a
// log that tells only of moves that happened.
#pragma once

#include <string>
#include <vector>

#include "reliability/sweep_tree.h"

namespace reliability {

// The spool as one run left it.
struct State {
  Folder source;  // the visible names only: hidden temporaries are in `hidden`
  Folder dest;
  std::vector<std::string> odd;  // entries that are not regular files
  // The machine's hidden temporaries (".tarnwick-...") in the source, the
  // destination and the working folder, each as "folder/name".
  std::vector<std::string> hidden;
  std::string log;
  bool list_file = false;

  static State Of(const Tree& tree, const Spool& spool);
};

// After any end, nothing partial stands under a visible name and no mail is
// in the destination twice.
enum class End {
  kStopped,   // an error stop: no hidden temporary is left either
  kKilled,    // ended abruptly: the hidden temporaries of the run may stay
  kComplete,  // a normal end: the source is empty, the list file is gone, no hidden temporary
};

// Problems found, each a line of text; empty when all holds. `before` is the
// state the run started from (for a first run: the freshly built spool).
std::vector<std::string> Check(const Spool& spool, const State& before, const State& after,
                               End end);

// The report line of an error stop in the output: a text of the message
// table on a line of its own, with or without the place after it.
bool HasReportLine(const std::string& out);

}  // namespace reliability
