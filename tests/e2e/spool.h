// A temporary tree for one run of the program: host folders for drives C:
// and D: (more on request) and the program run on them with its
// environment mapping the drives.
#pragma once

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "e2e/process.h"
#include "support/temp_drives.h"

namespace e2e {

class Spool : public tw_test::TempDrives {
 public:
  Spool();

  // Runs the program with the working directory `cwd` below the root.
  Result Run(const std::vector<std::string>& args, const std::string& cwd = "c",
             const std::vector<std::string>& extra_env = {}, long fsize_limit = -1) const;
};

using tw_test::Pattern;

// Lines of the captured output, split at CR LF (a bare LF too).
std::vector<std::string> Lines(const std::string& out);

// The status lines among them: "Moveing ...", "Atempting to move ...",
// "Moving ...".
std::vector<std::string> StatusLines(const std::string& out);

// Byte-for-byte equality that reports sizes and the first difference, not
// the bytes.
::testing::AssertionResult SameBytes(const std::string& actual, const std::string& expected);

// Whether a line of the output is exactly `text`.
bool HasLine(const std::string& out, const std::string& text);

}  // namespace e2e
