#include "e2e/spool.h"

#include <dirent.h>
#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <stdexcept>

namespace e2e {

Spool::Spool() {
  char tmpl[] = "/tmp/tw_e2e.XXXXXX";
  if (mkdtemp(tmpl) == nullptr) throw std::runtime_error("mkdtemp");
  // The program sees its folders with links resolved; so does the tree.
  root_ = std::filesystem::canonical(tmpl).string();
  Dir("c");
  Dir("d");
  Map('C', "c");
  Map('D', "d");
}

Spool::~Spool() {
  std::error_code ec;
  std::filesystem::remove_all(root_, ec);
}

std::string Spool::Path(const std::string& rel) const {
  return rel.empty() ? root_ : root_ + "/" + rel;
}

void Spool::Dir(const std::string& rel) const { std::filesystem::create_directories(Path(rel)); }

void Spool::Write(const std::string& rel, const std::string& content, int64_t sec,
                  long nsec) const {
  {
    std::ofstream f(Path(rel), std::ios::binary | std::ios::trunc);
    if (!f) throw std::runtime_error("cannot write " + rel);
    f.write(content.data(), static_cast<std::streamsize>(content.size()));
  }
  if (sec != 0) {
    timespec times[2] = {{static_cast<time_t>(sec), nsec}, {static_cast<time_t>(sec), nsec}};
    if (utimensat(AT_FDCWD, Path(rel).c_str(), times, 0) != 0) throw std::runtime_error("utimensat");
  }
}

std::string Spool::Read(const std::string& rel) const {
  std::ifstream f(Path(rel), std::ios::binary);
  std::ostringstream s;
  s << f.rdbuf();
  return s.str();
}

bool Spool::Exists(const std::string& rel) const {
  struct stat st;
  return lstat(Path(rel).c_str(), &st) == 0;
}

std::vector<std::string> Spool::List(const std::string& rel) const {
  std::vector<std::string> names;
  for (const auto& e : std::filesystem::directory_iterator(Path(rel))) {
    names.push_back(e.path().filename().string());
  }
  std::sort(names.begin(), names.end());
  return names;
}

timespec Spool::MTime(const std::string& rel) const {
  struct stat st;
  if (stat(Path(rel).c_str(), &st) != 0) return {0, 0};
  return st.st_mtim;
}

void Spool::Map(char letter, const std::string& rel) { drives_[letter] = rel; }

std::vector<std::string> Spool::Env(const std::vector<std::string>& extra) const {
  std::vector<std::string> env = {"PATH=/usr/bin:/bin", "TERM=dumb"};
  for (const auto& [letter, rel] : drives_) {
    env.push_back(std::string("TARNWICK_DRIVE_") + letter + "=" + Path(rel));
  }
  env.insert(env.end(), extra.begin(), extra.end());
  return env;
}

Result Spool::Run(const std::vector<std::string>& args, const std::string& cwd,
                  const std::vector<std::string>& extra_env, long fsize_limit) const {
  Launch l;
  l.args = args;
  l.cwd = Path(cwd);
  l.env = Env(extra_env);
  l.fsize_limit = fsize_limit;
  return RunProgram(TARNWICK_BINARY, l);
}

std::string Content(size_t size, uint32_t seed) {
  std::string s(size, '\0');
  uint32_t x = seed * 2654435761u + 12345u;
  for (size_t i = 0; i < size; ++i) {
    x = x * 1103515245u + 12345u;
    s[i] = static_cast<char>(x >> 24);
  }
  return s;
}

std::vector<std::string> Lines(const std::string& out) {
  std::vector<std::string> lines;
  std::string cur;
  for (size_t i = 0; i < out.size(); ++i) {
    const char c = out[i];
    if (c == '\r' && i + 1 < out.size() && out[i + 1] == '\n') continue;
    if (c == '\n') {
      lines.push_back(cur);
      cur.clear();
    } else {
      cur += c;
    }
  }
  if (!cur.empty()) lines.push_back(cur);
  return lines;
}

std::vector<std::string> StatusLines(const std::string& out) {
  std::vector<std::string> status;
  for (const std::string& line : Lines(out)) {
    if (line.starts_with("Moveing ") || line.starts_with("Atempting to move ") ||
        line.starts_with("Moving ")) {
      status.push_back(line);
    }
  }
  return status;
}

::testing::AssertionResult SameBytes(const std::string& actual, const std::string& expected) {
  if (actual == expected) return ::testing::AssertionSuccess();
  size_t i = 0;
  while (i < actual.size() && i < expected.size() && actual[i] == expected[i]) ++i;
  return ::testing::AssertionFailure() << actual.size() << " bytes where " << expected.size()
                                       << " were expected; first difference at offset " << i;
}

bool HasLine(const std::string& out, const std::string& text) {
  const std::vector<std::string> lines = Lines(out);
  return std::find(lines.begin(), lines.end(), text) != lines.end();
}

}  // namespace e2e
