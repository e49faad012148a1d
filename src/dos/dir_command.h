// The one command the built-in command interpreter knows: DIR with /B and
// /O:D, a file pattern with DOS wildcards and output redirection.
// Pure text work, no I/O, so it can be fed any bytes.
#pragma once

#include <string>
#include <string_view>

namespace dos {

struct DirCommand {
  bool bare = false;     // /B
  bool by_date = false;  // /O:D (or /OD): oldest first
  std::string filespec;  // the file pattern as given; empty: current directory
  bool redirect = false;
  bool append = false;  // >> rather than >
  std::string target;   // the redirection target as given
  // Non-empty when the command cannot be run; the text the interpreter
  // writes instead ("Bad command or file name", "Invalid switch - /X", ...).
  std::string error;
};

// Parses an interpreter command tail such as "/C DIR /B/O:D C:\IN\0* > LIST".
// A leading /C is optional, the command word and switches are taken in any
// case, switches may be glued ("/B/O:D", "DIR/B"), as may the redirection
// (">LIST"). A trailing carriage return ends the text.
DirCommand ParseDirTail(std::string_view tail);

// Where a listing looks: a completed directory "D:\A\B" (root: "D:\") and
// the pattern of its last component in DOS form. A last component without
// an extension gets ".*"; an empty one (or none) means "*.*". "." and ".."
// are taken as DOS takes them. Empty components stay in the directory text.
struct DirSpec {
  std::string directory;
  std::string pattern;
  bool pattern_has_wildcard = false;
};

// Completes a name against the current drive letter and the current
// directory text of that drive (no drive, no leading backslash; "" at the
// root; `current_known` false when it cannot be read). False when the name
// has no DOS form, or is relative to an unreadable current directory.
// Used for the file pattern (as_pattern true) and for the
// redirection target (as_pattern false: no ".*" is added, no wildcard
// allowed; pattern then holds the file name).
bool CompleteDirName(std::string_view name, char current_drive, std::string_view current_dir,
                     bool current_known, bool as_pattern, DirSpec& out);

}  // namespace dos
