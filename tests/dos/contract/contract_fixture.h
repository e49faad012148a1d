// The machine of the build (POSIX natively, Windows under wine) held to the
// contract of the DOS seam, on a fresh tree with C: and D: mapped below it.
// Nothing here names a machine: it comes from the tests' factory.
#pragma once

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

#include "dos/dos.h"
#include "support/temp_drives.h"

namespace contract {

// Public: the tables of cases reach the machine and the tree from outside.
class Contract : public ::testing::Test {
 public:
  Contract() {
    drives.Map('C', "c");
    drives.Map('D', "d");
    machine = drives.Machine(drives.Path("c"));
  }

  // An existing file opened through the machine; 0 (and a failure) if not.
  dos::Handle Open(const std::string& path, uint8_t access) {
    dos::Handle h = 0;
    const dos::Status s = machine->open(path, access, h);
    EXPECT_TRUE(s.ok()) << "open " << path << " code " << s.code;
    return s.ok() ? h : 0;
  }

  // A file the machine makes, with bytes written and the handle left open.
  dos::Handle Made(const std::string& path, const std::string& bytes) {
    dos::Handle h = 0;
    const dos::Status s = machine->create(path, 0, h);
    EXPECT_TRUE(s.ok()) << "create " << path << " code " << s.code;
    if (!s.ok()) return 0;
    size_t done = 0;
    EXPECT_TRUE(machine->write(h, bytes.data(), bytes.size(), done).ok());
    EXPECT_EQ(done, bytes.size());
    return h;
  }

  // The rest of a file from its handle's pointer.
  std::string ReadRest(dos::Handle h) {
    std::string bytes;
    char buffer[4096];
    size_t done = 0;
    while (machine->read(h, buffer, sizeof buffer, done).ok() && done > 0)
      bytes.append(buffer, done);
    return bytes;
  }

  // A whole file read through the machine, or "<no open>".
  std::string ReadThrough(const std::string& path) {
    dos::Handle h = 0;
    if (!machine->open(path, dos::kRead, h).ok()) return "<no open>";
    std::string bytes = ReadRest(h);
    machine->close(h);
    return bytes;
  }

  // The names of a host folder (below the root) that the program could see:
  // hidden ones, beginning with a dot, left out.
  std::vector<std::string> Seen(const std::string& rel) const {
    std::vector<std::string> names;
    for (const std::string& name : drives.List(rel)) {
      if (!name.starts_with(".")) names.push_back(name);
    }
    return names;
  }

  // Every name a search finds, sorted.
  std::vector<std::string> Found(const std::string& pattern, uint8_t attribute = 0) {
    std::vector<std::string> names;
    dos::FindArea area;
    dos::Status s = machine->find_first(pattern, attribute, area);
    while (s.ok()) {
      names.push_back(area.name);
      s = machine->find_next(area);
    }
    std::sort(names.begin(), names.end());
    return names;
  }

  tw_test::TempDrives drives;
  std::unique_ptr<dos::Dos> machine;
};

// Whether `text` ends with `tail`, letters in any case (host names keep the
// case they were given; a Windows host path may differ in case).
inline bool EndsWithAnyCase(const std::string& text, const std::string& tail) {
  if (tail.size() > text.size()) return false;
  return std::equal(tail.begin(), tail.end(), text.end() - static_cast<std::ptrdiff_t>(tail.size()),
                    [](char a, char b) {
                      auto up = [](char c) {
                        return c >= 'a' && c <= 'z' ? static_cast<char>(c - 32) : c;
                      };
                      return up(a) == up(b);
                    });
}

}  // namespace contract
