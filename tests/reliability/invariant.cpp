#include "reliability/invariant.h"

#include <regex>
#include <set>

#include "fail/message_table.h"

namespace reliability {
namespace {

bool IsOriginal(const Spool& spool, const Entry& e) {
  for (const auto& [name, o] : spool.originals) {
    if (o == e) return true;
  }
  return false;
}

bool Delivered(const Folder& dest, const Entry& o) {
  for (const auto& [name, e] : dest) {
    if (e == o) return true;
  }
  return false;
}

bool Hidden(const std::string& name) { return name.starts_with(".tarnwick-"); }

// The snapshot of a folder without the machine's hidden temporaries, which
// go to `hidden`.
Folder Visible(const Tree& tree, const std::string& rel, std::vector<std::string>* odd,
               std::vector<std::string>& hidden) {
  Folder all = tree.Snapshot(rel, odd);
  for (auto it = all.begin(); it != all.end();) {
    if (Hidden(it->first)) {
      hidden.push_back(rel + "/" + it->first);
      it = all.erase(it);
    } else {
      ++it;
    }
  }
  return all;
}

std::vector<std::string> SplitLines(const std::string& text, bool& torn) {
  std::vector<std::string> lines;
  size_t at = 0;
  while (at < text.size()) {
    const size_t end = text.find("\r\n", at);
    if (end == std::string::npos) {
      lines.push_back(text.substr(at));
      torn = true;
      break;
    }
    lines.push_back(text.substr(at, end - at));
    at = end + 2;
  }
  return lines;
}

}  // namespace

State State::Of(const Tree& tree, const Spool& spool) {
  State s;
  s.source = Visible(tree, Spool::kSource, &s.odd, s.hidden);
  s.dest = Visible(tree, spool.dest(), &s.odd, s.hidden);
  Visible(tree, Spool::kWork, nullptr, s.hidden);
  s.log = tree.Read(Spool::kLog);
  s.list_file = tree.Exists(Spool::kList);
  return s;
}

std::vector<std::string> Check(const Spool& spool, const State& before, const State& after,
                               End end) {
  std::vector<std::string> problems;
  auto problem = [&](std::string text) { problems.push_back(std::move(text)); };

  for (const std::string& name : after.odd) problem("not a regular file: " + name);

  // The source only loses files, and those it keeps are untouched.
  for (const auto& [name, e] : after.source) {
    auto it = before.source.find(name);
    if (it == before.source.end()) problem("new in the source: " + name);
    else if (!(it->second == e)) problem("changed in the source: " + name);
  }

  // What the destination held before stays as it was; an empty file may go
  // (the name probe counts it free and removes it) or be replaced by a move.
  for (const auto& [name, e] : before.dest) {
    auto it = after.dest.find(name);
    if (e.bytes.empty()) {
      if (it != after.dest.end() && !(it->second == e) && !IsOriginal(spool, it->second)) {
        problem("empty file in the destination overwritten: " + name);
      }
      continue;
    }
    if (it == after.dest.end()) problem("gone from the destination: " + name);
    else if (!(it->second == e)) problem("changed in the destination: " + name);
  }

  // Everything new in the destination is a whole original, after a kill
  // too: nothing partial, and no empty file, stands under a visible name.
  for (const auto& [name, e] : after.dest) {
    auto it = before.dest.find(name);
    if (it != before.dest.end() && it->second == e) continue;
    if (IsOriginal(spool, e)) continue;
    problem("partial or foreign file in the destination: " + name + " (" +
            std::to_string(e.bytes.size()) + " bytes)");
  }

  // No mail twice: a whole copy may stand beside its source (a stop between
  // the publish and the delete), never beside another copy.
  for (const auto& [name, o] : spool.originals) {
    int copies = 0;
    for (const auto& [n, e] : after.dest) copies += e == o ? 1 : 0;
    if (copies > 1) problem("delivered " + std::to_string(copies) + " times: " + name);
  }

  // The machine's hidden temporaries go with their run, or with the next
  // run that holds their folder. After an error stop a copy's pending
  // record may stay: its copy was published and its source not yet deleted,
  // which the next run settles.
  if (end != End::kKilled) {
    for (const std::string& name : after.hidden) {
      const bool record = name.find("/.tarnwick-pending-") != std::string::npos;
      if (end == End::kStopped && record) continue;
      problem("hidden temporary left: " + name);
    }
  }

  // Nothing lost.
  for (const auto& [name, o] : spool.originals) {
    auto it = after.source.find(name);
    const bool in_source = it != after.source.end() && it->second == o;
    if (!in_source && !Delivered(after.dest, o)) problem("lost: " + name);
  }

  // The log: what was there stays; what was added tells of moves that
  // happened in this run, each once, and the end of the list only when
  // nothing is left.
  if (after.log.compare(0, before.log.size(), before.log) != 0) {
    problem("the log's earlier lines changed");
  } else {
    bool torn = false;
    const std::vector<std::string> lines = SplitLines(after.log.substr(before.log.size()), torn);
    if (torn) problem("the log ends in a torn line: " + lines.back());
    static const std::regex kMoved(R"(\d\d-\d\d-\d{4} \d\d:\d\d:\d\d Moved C:\\IN\\(.*) to (.*))");
    static const std::regex kNothing(R"(\d\d-\d\d-\d{4} \d\d:\d\d:\d\d Nothing left to move)");
    std::vector<std::string> moved;
    bool nothing_left = false;
    for (size_t i = 0; i < lines.size(); ++i) {
      std::smatch m;
      if (std::regex_match(lines[i], m, kMoved) && m[2] == spool.dest_dos() && !nothing_left) {
        const std::string name = m[1];
        auto was = before.source.find(name);
        if (was == before.source.end() || after.source.count(name) != 0 ||
            !Delivered(after.dest, was->second)) {
          problem("logged but not moved: " + name);
        }
        for (const std::string& n : moved) {
          if (n == name) problem("logged twice: " + name);
        }
        moved.push_back(name);
      } else if (std::regex_match(lines[i], kNothing) && !nothing_left) {
        nothing_left = true;
        // A run may still stop after it (the list file's close and removal).
        if (end != End::kComplete && !after.source.empty()) {
          problem("end of the list logged with files left to move");
        }
      } else {
        problem("odd log line: " + lines[i]);
      }
    }
    if (end == End::kComplete) {
      // Every file listed, oldest first, and the end of the list.
      std::vector<std::pair<std::pair<int64_t, long>, std::string>> by_age;
      for (const auto& [name, e] : before.source) by_age.push_back({{e.sec, e.nsec}, name});
      std::sort(by_age.begin(), by_age.end());
      std::vector<std::string> expected;
      for (const auto& [age, name] : by_age) expected.push_back(name);
      if (moved != expected) problem("the log does not list every move in order");
      if (!nothing_left) problem("no end of the list in the log");
    }
  }

  if (end == End::kComplete) {
    if (!after.source.empty()) problem("files left in the source after a normal end");
    if (after.list_file) problem("list file left after a normal end");
  }
  return problems;
}

bool HasReportLine(const std::string& out) {
  std::set<std::string> texts;
  for (const fail::Message& m : fail::MessageTable()) texts.insert(std::string(m.text));
  size_t at = 0;
  while (at <= out.size()) {
    size_t end = out.find('\n', at);
    if (end == std::string::npos) end = out.size();
    std::string line = out.substr(at, end - at);
    if (!line.empty() && line.back() == '\r') line.pop_back();
    const size_t place = line.find(" in line ");
    if (texts.count(place == std::string::npos ? line : line.substr(0, place)) != 0) return true;
    at = end + 1;
  }
  return false;
}

}  // namespace reliability
