// The machine's record of why a call failed, in the host's own terms: what
// it was doing, on which DOS path and which host path, and the host's
// reason. The program's report names only an error number; the record lets
// the stop name the file and the cause as well.
#pragma once

#include <string>

namespace dos {

struct Cause {
  std::string doing;      // "open", "create", "rename", "delete", "read", "write", "list", ...
  std::string dos_path;   // the DOS path the call was given
  std::string host_path;  // the host path it stands for, as far as it resolves
  std::string dos_to;     // a rename's new name, on both sides
  std::string host_to;
  std::string reason;      // the host's own words ("No such file or directory")
  bool no_output = false;  // a listing that could not make its output file
  bool no_handle = false;  // ... because no file handle was left (code 4)

  bool empty() const { return doing.empty(); }
};

}  // namespace dos
