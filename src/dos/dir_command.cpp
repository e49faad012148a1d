/*
 * Turns an interpreter's command tail into a DirCommand, and a name taken from it into a full
 * directory and pattern. ParseDirTail walks the tail once with a single index and hands tokens
 * that begin with a slash to TakeSwitches. RunDirCommand then completes the target and the file
 * pattern with CompleteDirName, which works on the drive and directory text it is given. Parsing
 * goes on past a mistake and keeps the first error, so a redirection later in the tail still
 * decides where the message goes.
 */
#include "dos/dir_command.h"

#include "dos/ascii.h"

#include <vector>

#include "dos/dos_name.h"
#include "dos/path_walk.h"

namespace dos {
namespace {

bool IsBlank(char c) { return c == ' ' || c == '\t'; }

// Takes the switches of one token that begins with '/': "/B/O:D".
void TakeSwitches(std::string_view token, DirCommand& cmd) {
  // For "/B/O:D" the first round takes "B" and moves to the second slash, the next takes "O:D". Of
  // several order switches the last one wins.
  size_t i = 0;
  while (i < token.size()) {
    // token[i] is '/'
    size_t end = token.find('/', i + 1);
    if (end == std::string_view::npos) end = token.size();
    std::string name = AsciiUpper(token.substr(i + 1, end - i - 1));
    if (name == "B") {
      cmd.bare = true;
    } else if (name == "O:D" || name == "OD") {
      cmd.by_date = true;
    } else if (name == "O" || name == "O:N" || name == "ON") {
      cmd.by_date = false;
    } else if (cmd.error.empty()) {
      cmd.error = "Invalid switch - /" + name;
    }
    i = end;
  }
}

}  // namespace

DirCommand ParseDirTail(std::string_view tail) {
  DirCommand cmd;
  size_t cr = tail.find('\r');
  if (cr != std::string_view::npos) tail = tail.substr(0, cr);

  size_t i = 0;
  auto skip_blanks = [&] {
    while (i < tail.size() && IsBlank(tail[i])) ++i;
  };
  skip_blanks();
  // /C counts only as a word of its own; "/CDIR" is left in place, gives an empty command word and
  // so fails as a bad command.
  if (i + 1 < tail.size() && tail[i] == '/' && AsciiUpper(tail[i + 1]) == 'C' &&
      (i + 2 == tail.size() || IsBlank(tail[i + 2]))) {
    i += 2;
    skip_blanks();
  }

  // The command word ends at a blank, a switch or a redirection.
  size_t word_start = i;
  while (i < tail.size() && !IsBlank(tail[i]) && tail[i] != '/' && tail[i] != '>' &&
         tail[i] != '<' && tail[i] != '|')
    ++i;
  std::string word = AsciiUpper(tail.substr(word_start, i - word_start));
  if (word != "DIR") {
    cmd.error = "Bad command or file name";
  }

  bool have_spec = false;
  // Every round takes at least one character after the blanks, so the loop ends on any input.
  while (true) {
    skip_blanks();
    if (i >= tail.size()) break;
    char c = tail[i];
    if (c == '>') {
      ++i;
      if (i < tail.size() && tail[i] == '>') {
        cmd.append = true;
        ++i;
      }
      skip_blanks();
      size_t start = i;
      // A slash does not end the target: ">LIST/B" names "LIST/B" and sets no switch.
      while (i < tail.size() && !IsBlank(tail[i]) && tail[i] != '>' && tail[i] != '<' &&
             tail[i] != '|')
        ++i;
      cmd.redirect = true;
      cmd.target = std::string(tail.substr(start, i - start));
      if (cmd.target.empty() && cmd.error.empty()) cmd.error = "File creation error";
      continue;
    }
    if (c == '<' || c == '|') {
      // Input redirection and pipes are not offered by this interpreter.
      if (cmd.error.empty()) cmd.error = "Bad command or file name";
      // Only the sign itself is skipped; what follows is read as further tokens.
      ++i;
      continue;
    }
    size_t start = i;
    if (c == '/') {
      while (i < tail.size() && !IsBlank(tail[i]) && tail[i] != '>' && tail[i] != '<' &&
             tail[i] != '|')
        ++i;
      TakeSwitches(tail.substr(start, i - start), cmd);
      continue;
    }
    // A file pattern; a slash inside it is a separator, a slash
    // after a blank starts switches.
    while (i < tail.size() && !IsBlank(tail[i]) && tail[i] != '>' && tail[i] != '<' &&
           tail[i] != '|') {
      if (tail[i] == '/' && i + 1 < tail.size() && i > start) {
        // "IN\0*/B": a switch glued to the pattern.
        std::string next = AsciiUpper(tail.substr(i + 1, 1));
        // The slash is left unread, so the next round takes it as the start of a switch token.
        if (next == "B" || next == "O") break;
      }
      ++i;
    }
    if (have_spec) {
      if (cmd.error.empty())
        cmd.error = "Too many parameters - " + std::string(tail.substr(start, i - start));
    } else {
      cmd.filespec = std::string(tail.substr(start, i - start));
      have_spec = true;
    }
  }
  return cmd;
}

bool CompleteDirName(std::string_view name, char current_drive, std::string_view current_dir,
                     bool current_known, bool as_pattern, DirSpec& out) {
  // On failure `out` may be partly filled: the directory is set before the last component is
  // checked, and RunDirCommand uses it, when present, to name the missing folder.
  out = DirSpec{};
  char drive = AsciiUpper(current_drive);
  if (name.size() >= 2 && name[1] == ':') {
    drive = AsciiUpper(name[0]);
    if (drive < 'A' || drive > 'Z') return false;
    name.remove_prefix(2);
  }
  auto is_sep = [](char c) { return c == '\\' || c == '/'; };

  // Components of the directory, starting from the current one unless the
  // name is absolute.
  std::vector<std::string> parts;
  if (name.empty() || !is_sep(name[0])) {
    // A relative name on another drive starts at that drive's root, as only the current drive's
    // directory is at hand; `current_known` matters only here.
    if (drive == AsciiUpper(current_drive)) {
      if (!current_known) return false;
      size_t i = 0;
      while (i < current_dir.size()) {
        size_t j = i;
        while (j < current_dir.size() && !is_sep(current_dir[j])) ++j;
        parts.emplace_back(current_dir.substr(i, j - i));
        i = j + 1;
      }
    }
  } else {
    name.remove_prefix(1);
  }

  std::vector<std::string_view> given = PathComponents(name);
  std::string_view last = given.back();
  given.pop_back();
  for (std::string_view comp : given) {
    if (comp == ".") continue;
    if (comp == "..") {
      // Climbing above the root is a failure, not a stay at the root.
      if (parts.empty()) return false;
      parts.pop_back();
      continue;
    }
    // An empty component (a drive root joined to a name: "S:\\*") stands
    // for nothing, as it does for the machine's own paths.
    if (comp.empty()) continue;
    std::string form;
    bool wild = false;
    // Wildcards are allowed in the last component only.
    if (!FormComponent(comp, form, &wild) || wild) return false;
    parts.push_back(form);
  }

  // As a pattern these name a folder to list whole: with current directory "IN\SUB", ".." becomes
  // the parent "IN" with "*.*".
  if (last == "." || last == "..") {
    if (!as_pattern) return false;
    if (last == "..") {
      if (parts.empty()) return false;
      parts.pop_back();
    }
    last = {};
  }

  std::string directory(1, drive);
  directory += ":\\";
  // Backslashes go between parts only, so the root keeps its one and other directories end
  // without.
  for (size_t k = 0; k < parts.size(); ++k) {
    if (k) directory += '\\';
    directory += parts[k];
  }
  out.directory = directory;

  if (last.empty()) {
    // A redirection target that ends in a separator names no file.
    if (!as_pattern) return false;
    out.pattern = "*.*";
    out.pattern_has_wildcard = true;
    return true;
  }
  std::string form;
  bool wild = false;
  if (!FormComponent(last, form, &wild)) return false;
  if (!as_pattern) {
    if (wild) return false;
    out.pattern = form;
    return true;
  }
  // "REPORT" becomes "REPORT.*", but the wildcard flag still tells what was given; by it
  // RunDirCommand knows a plain name, strips the ".*" and tries it as a folder.
  if (form.find('.') == std::string::npos) form += ".*";
  out.pattern = form;
  out.pattern_has_wildcard = wild;
  return true;
}

}  // namespace dos
