#!/usr/bin/env python3
"""Holds the sources and the build of TARNWICK against the order of rooms in src/ROOMS.

  usage: python3 scripts/check_layers.py [BUILD_DIR]

Three checks, each printing one line per violation:

  includes  every #include of src/: a quoted include names a header of the
            same room or of a lower room, never a machine's header (except
            from the entry that chooses that machine) and never a file outside
            src/; a system include (<...>) names a C++ standard library header
            unless the room is marked "system".
  links     the link lists of the rooms and of the entry, as CMake really
            links them: read from `cmake --graphviz` of BUILD_DIR. Each room
            links only lower rooms, no machine links another, and the entry
            reaches no test machine. Without BUILD_DIR the lists are read
            from the tw_room and target_link_libraries calls of CMakeLists.txt.
  symbols   `nm -C` of the entry's executable in BUILD_DIR defines nothing of
            the test code: no strong symbol of a test machine's or other test
            library's archive, no name declared in a test machine's headers,
            nothing in a namespace that only tests/, bench/ or fuzz/ declare.

A room marked "windows" is made by the Windows build only (cmake/mingw-w64.cmake),
where the POSIX machine (a "system" machine without that mark) is not made;
two entries may share a name when each chooses the machine of one of the two
builds. The links and symbols checks hold a build to what it makes.

Exits 1 if any check finds a violation, 2 if it cannot run at all.
Standard library only.
"""

import os
import re
import shutil
import subprocess
import sys
import tempfile
from collections import namedtuple

ROOT = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
SRC = os.path.join(ROOT, "src")
ROOMS_FILE = os.path.join(SRC, "ROOMS")
CPP_SUFFIXES = (".h", ".hh", ".hpp", ".hxx", ".inc", ".ipp", ".c", ".cc", ".cpp", ".cxx")

# The headers of the C++ standard library (C++23), the <cname> forms of the C
# library included. The <name.h> C headers are left out on purpose: the code
# uses the <cname> forms, and a <name.h> include is the usual sign of a POSIX
# or platform header (<unistd.h>, <signal.h>, <sys/stat.h>, <windows.h>).
STD_HEADERS = set("""
algorithm any array atomic barrier bit bitset charconv chrono codecvt compare
complex concepts condition_variable coroutine deque exception execution
expected filesystem flat_map flat_set format forward_list fstream functional
future generator initializer_list iomanip ios iosfwd iostream istream iterator
latch limits list locale map mdspan memory memory_resource mutex new numbers
numeric optional ostream print queue random ranges ratio regex scoped_allocator
semaphore set shared_mutex source_location span spanstream sstream stack
stacktrace stdexcept stdfloat stop_token streambuf string string_view strstream
syncstream system_error thread tuple type_traits typeindex typeinfo
unordered_map unordered_set utility valarray variant vector version
cassert cctype cerrno cfenv cfloat cinttypes climits clocale cmath csetjmp
csignal cstdarg cstddef cstdint cstdio cstdlib cstring ctime cuchar cwchar
cwctype
""".split())

Room = namedtuple("Room", "kind name folder marks machines index line")

violations = []


def violation(text):
    violations.append(text)
    print(text)


def rel(path):
    return os.path.relpath(path, ROOT)


# ---------------------------------------------------------------- the order


def read_rooms():
    """The rooms, machines and entries of src/ROOMS, in their order."""
    rooms = []
    try:
        with open(ROOMS_FILE, encoding="utf-8") as f:
            lines = f.read().splitlines()
    except OSError as e:
        print(f"check_layers: cannot read {rel(ROOMS_FILE)}: {e.strerror}", file=sys.stderr)
        sys.exit(2)
    for number, text in enumerate(lines, 1):
        words = text.split("#", 1)[0].split()
        if not words:
            continue
        where = f"src/ROOMS:{number}"
        kind = words[0]
        if kind not in ("room", "machine", "entry") or len(words) < 3:
            violation(f"{where}: expected 'room|machine|entry LIBRARY FOLDER [MARKS]', found: {text.strip()}")
            continue
        name, folder, rest = words[1], words[2].strip("/"), words[3:]
        if kind == "entry":
            room = Room(kind, name, folder, set(), rest, len(rooms), where)
        else:
            unknown = [m for m in rest if m not in ("system", "test", "windows")]
            if unknown:
                violation(f"{where}: unknown mark {' '.join(unknown)} (known: system, test, windows)")
            room = Room(kind, name, folder, set(rest), [], len(rooms), where)
        if any(r.name == name and not (r.kind == kind == "entry") for r in rooms):
            violation(f"{where}: {name} is declared twice")
        if any(r.folder == room.folder for r in rooms):
            violation(f"{where}: folder src/{room.folder} is declared twice")
        rooms.append(room)
    by_name = {r.name: r for r in rooms}
    for r in rooms:
        if r.kind == "entry":
            if not os.path.isfile(os.path.join(SRC, r.folder)):
                violation(f"{r.line}: entry {r.name}: no file src/{r.folder}")
            for m in r.machines:
                if m not in by_name or by_name[m].kind != "machine":
                    violation(f"{r.line}: entry {r.name} chooses {m}, which is no machine of src/ROOMS")
                elif "test" in by_name[m].marks:
                    violation(f"{r.line}: entry {r.name} chooses the test machine {m}")
        elif not os.path.isdir(os.path.join(SRC, r.folder)):
            violation(f"{r.line}: {r.name}: no folder src/{r.folder}")
    if not any(r.kind != "entry" for r in rooms):
        print("check_layers: src/ROOMS declares no room", file=sys.stderr)
        sys.exit(2)
    return rooms


def owner_of(rooms, path_in_src):
    """The room whose folder holds the file (the longest folder wins), or the
    entry whose source it is."""
    path_in_src = path_in_src.replace(os.sep, "/")
    best = None
    for r in rooms:
        if r.kind == "entry":
            if path_in_src == r.folder:
                return r
        elif path_in_src.startswith(r.folder + "/"):
            if best is None or len(r.folder) > len(best.folder):
                best = r
    return best


def may_use(user, used):
    """None if `user` may include or link `used`; otherwise why not."""
    if user.name == used.name:
        return None
    if used.kind == "entry":
        return f"{used.name} is an entry, which nothing uses"
    if user.kind == "entry":
        if used.kind == "machine" and used.name not in user.machines:
            return f"{used.name} is a machine that the entry {user.name} does not choose"
        return None
    if used.kind == "machine":
        return f"{used.name} is a machine; only the entry that chooses it may use it"
    if used.index > user.index:
        return f"{used.name} is above {user.name} in src/ROOMS"
    return None


def windows_build(build):
    """Whether the configured build is the Windows cross-build."""
    if not build:
        return False
    try:
        with open(os.path.join(build, "CMakeCache.txt"), encoding="utf-8", errors="replace") as f:
            cache = f.read()
    except OSError:
        return False
    return re.search(r"^CMAKE_TOOLCHAIN_FILE:[A-Z]*=.*mingw-w64\.cmake$", cache, re.M) is not None


def made_by(room, rooms, windows):
    """Whether the build (Windows or not) makes the room, machine or entry."""
    if room.kind == "entry":
        by_name = {r.name: r for r in rooms if r.kind != "entry"}
        return all(made_by(by_name[m], rooms, windows) for m in room.machines if m in by_name)
    if "windows" in room.marks:
        return windows
    if windows and room.kind == "machine" and "system" in room.marks:
        return False
    return True


def describe(room):
    if room.kind == "machine":
        return f"machine {room.name}"
    return f"{room.kind} {room.name}"


# ---------------------------------------------------------------- includes

INCLUDE = re.compile(r'^\s*#\s*include\s*([<"])([^>"]*)[>"]')


def include_lines(path):
    """(line number, delimiter, name) of each #include outside comments."""
    found = []
    in_comment = False
    with open(path, encoding="utf-8", errors="replace") as f:
        for number, line in enumerate(f, 1):
            text = line
            if in_comment:
                end = text.find("*/")
                if end < 0:
                    continue
                text = text[end + 2:]
                in_comment = False
            # A block comment opened on this line and not closed hides what follows.
            start = text.find("/*")
            if start >= 0 and text.find("*/", start + 2) < 0 and "//" not in text[:start]:
                in_comment = True
                text = text[:start]
            m = INCLUDE.match(text)
            if m:
                found.append((number, m.group(1), m.group(2)))
    return found


def check_includes(rooms):
    files = 0
    includes = 0
    for folder, dirs, names in os.walk(SRC):
        dirs.sort()
        for name in sorted(names):
            if not name.endswith(CPP_SUFFIXES):
                continue
            path = os.path.join(folder, name)
            in_src = os.path.relpath(path, SRC)
            owner = owner_of(rooms, in_src)
            files += 1
            if owner is None:
                violation(f"{rel(path)}: belongs to no room of src/ROOMS")
                continue
            for number, delim, header in include_lines(path):
                includes += 1
                where = f"{rel(path)}:{number}"
                if delim == "<":
                    if "system" not in owner.marks and header not in STD_HEADERS:
                        violation(f"{where}: {describe(owner)} includes <{header}>, which is not a C++ "
                                  "standard library header (only a room marked system may)")
                    continue
                check_quoted(rooms, owner, where, path, header)
    return files, includes


def check_quoted(rooms, owner, where, path, header):
    # A quoted include is looked for beside the including file first, then
    # in src/, the one include folder that the rooms declare.
    target = None
    for base in (os.path.dirname(path), SRC):
        candidate = os.path.normpath(os.path.join(base, header))
        if os.path.isfile(candidate):
            target = candidate
            break
    if target is None:
        if os.path.isfile(os.path.join(ROOT, "tests", header)):
            violation(f'{where}: includes "{header}" from tests/; nothing in src/ includes test code')
        else:
            violation(f'{where}: includes "{header}", which is no file of src/')
        return
    if os.path.commonpath([target, SRC]) != SRC:
        inside = rel(target)
        if inside.startswith("tests" + os.sep):
            violation(f'{where}: includes "{header}" ({inside}); nothing in src/ includes test code')
        else:
            violation(f'{where}: includes "{header}" ({inside}), which is outside src/')
        return
    used = owner_of(rooms, os.path.relpath(target, SRC))
    if used is None:
        violation(f'{where}: includes "{header}", which belongs to no room of src/ROOMS')
        return
    why = may_use(owner, used)
    if why:
        violation(f'{where}: {describe(owner)} includes "{header}" of {describe(used)}: {why}')


# ---------------------------------------------------------------- links


def cmake_calls(text, command):
    """The argument words of each call of `command` in CMake source text."""
    text = re.sub(r"#[^\n]*", "", text)
    calls = []
    for m in re.finditer(r"\b" + command + r"\s*\(", text):
        depth, i = 1, m.end()
        while i < len(text) and depth:
            depth += {"(": 1, ")": -1}.get(text[i], 0)
            i += 1
        calls.append(text[m.end():i - 1].split())
    return calls


def links_from_cmakelists():
    """Link lists as the top CMakeLists.txt writes them (the fallback without
    a build): {target: [linked, ...]}."""
    with open(os.path.join(ROOT, "CMakeLists.txt"), encoding="utf-8") as f:
        text = f.read()
    links = {}
    for words in cmake_calls(text, "tw_room"):
        if not words:
            continue
        name, listed, section = words[0], [], None
        for w in words[1:]:
            if w in ("LINKS", "SOURCES"):
                section = w
            elif section == "LINKS":
                listed.append(w)
        links.setdefault(name, []).extend(listed)
    for words in cmake_calls(text, "target_link_libraries"):
        if words:
            links.setdefault(words[0], []).extend(
                w for w in words[1:] if w not in ("PUBLIC", "PRIVATE", "INTERFACE"))
    return links


def room_names_in_cmakelists():
    with open(os.path.join(ROOT, "CMakeLists.txt"), encoding="utf-8") as f:
        return [w[0] for w in cmake_calls(f.read(), "tw_room") if w and not w[0].startswith("$")]


NODE = re.compile(r'^\s*"(node\d+)"\s*\[\s*label\s*=\s*"([^"]*)"\s*,\s*shape\s*=\s*(\w+)')
EDGE = re.compile(r'^\s*"(node\d+)"\s*->\s*"(node\d+)"')


def links_from_graphviz(build):
    """({target: [linked, ...]}, {target: shape}) as CMake generates them for
    the configured build."""
    cmake = shutil.which("cmake")
    if cmake is None:
        violation("links: cmake is not on PATH; cannot read the link graph of the build")
        return None, None
    with tempfile.TemporaryDirectory(prefix="tw-layers-") as tmp:
        dot = os.path.join(tmp, "graph.dot")
        run = subprocess.run([cmake, f"--graphviz={dot}", build],
                             stdout=subprocess.DEVNULL, stderr=subprocess.PIPE, text=True)
        if run.returncode != 0 or not os.path.isfile(dot):
            last = (run.stderr.strip().splitlines() or ["no output"])[-1]
            violation(f"links: cmake --graphviz of {build} failed: {last}")
            return None, None
        with open(dot, encoding="utf-8") as f:
            lines = f.read().splitlines()
    labels, shapes, links = {}, {}, {}
    for line in lines:
        m = NODE.match(line)
        if m:
            labels[m.group(1)] = m.group(2)
            shapes[m.group(2)] = m.group(3)
    for line in lines:
        m = EDGE.match(line)
        if m and m.group(1) in labels and m.group(2) in labels:
            user, used = labels[m.group(1)], labels[m.group(2)]
            if user != used:
                links.setdefault(user, []).append(used)
    return links, shapes


def check_links(rooms, build):
    by_name = {r.name: r for r in rooms}
    declared = [r.name for r in rooms if r.kind != "entry"]
    in_cmake = room_names_in_cmakelists()
    for name in in_cmake:
        if name not in by_name:
            violation(f"CMakeLists.txt: tw_room({name}) is not declared in src/ROOMS")
    for name in declared:
        if name not in in_cmake:
            violation(f"src/ROOMS: {name} is made by no tw_room call of CMakeLists.txt")

    if build:
        links, shapes = links_from_graphviz(build)
        if links is None:
            return 0, None, None
        source = f"cmake --graphviz of {rel(build) if build.startswith(ROOT) else build}"
        windows = windows_build(build)
        for r in rooms:
            if r.name not in shapes and made_by(r, rooms, windows):
                violation(f"links: {describe(r)} of src/ROOMS is no target of the build in {build}")
    else:
        links, shapes = links_from_cmakelists(), {}
        source = "CMakeLists.txt (no build given)"

    edges = 0
    windows = windows_build(build)
    same_name = {}  # entry name: the machines its entries choose, in either build
    for r in rooms:
        if r.kind == "entry":
            same_name.setdefault(r.name, set()).update(r.machines)
    for r in rooms:
        if not made_by(r, rooms, windows):
            continue
        for used in links.get(r.name, []):
            edges += 1
            target = by_name.get(used)
            if (r.kind == "entry" and target is not None and target.kind == "machine" and not build
                    and used in same_name[r.name]):
                continue  # the link list read from CMakeLists.txt holds both builds' machines
            if target is None:
                if r.kind == "entry":
                    violation(f"links: entry {r.name} links {used}, which is no room of src/ROOMS")
                else:
                    violation(f"links: {describe(r)} links {used}, which is no room of src/ROOMS")
                continue
            why = may_use(r, target)
            if why:
                violation(f"links: {describe(r)} links {describe(target)}: {why}")

    # What each entry reaches through every link: no test machine, nothing
    # that is not a room.
    for entry in (r for r in rooms if r.kind == "entry" and made_by(r, rooms, windows)):
        path = {entry.name: [entry.name]}
        todo = [entry.name]
        while todo:
            here = todo.pop()
            for used in links.get(here, []):
                if used not in path:
                    path[used] = path[here] + [used]
                    todo.append(used)
        for name, route in sorted(path.items()):
            target = by_name.get(name)
            if target is not None and "test" in target.marks:
                violation(f"links: entry {entry.name} reaches the test machine {name} "
                          f"({' -> '.join(route)})")
    return edges, source, shapes


# ---------------------------------------------------------------- symbols


def test_names(rooms):
    """Regular expressions for the names of test code: what the headers of the
    test machines declare, and the namespaces that only the tests, the
    benchmarks and the fuzzers declare (GoogleTest's testing:: too)."""
    names = set()
    for r in rooms:
        if "test" not in r.marks:
            continue
        folder = os.path.join(SRC, r.folder)
        for name in sorted(os.listdir(folder)):
            if not name.endswith((".h", ".hh", ".hpp")):
                continue
            with open(os.path.join(folder, name), encoding="utf-8", errors="replace") as f:
                text = f.read()
            ns = re.search(r"^namespace\s+([\w:]+)\s*\{", text, re.M)
            prefix = ns.group(1) + "::" if ns else ""
            for m in re.finditer(r"^(?:class|struct|union|enum(?:\s+class)?)\s+(\w+)(?!\s*;)", text, re.M):
                names.add(prefix + m.group(1))
            # Functions declared at namespace level (column 0).
            for m in re.finditer(r"^(?!(?:class|struct|enum|namespace|using|typedef|template|return|"
                                 r"constexpr|static_assert)\b)[A-Za-z_][\w:<>,]*(?:[ \t]+[\w:<>,*&]+)*"
                                 r"[ \t*&]+(\w+)\s*\(", text, re.M):
                names.add(prefix + m.group(1))

    def namespaces(folders):
        found = set()
        for top in folders:
            for folder, _, files in os.walk(os.path.join(ROOT, top)):
                for name in files:
                    if name.endswith(CPP_SUFFIXES):
                        with open(os.path.join(folder, name), encoding="utf-8", errors="replace") as f:
                            found.update(re.findall(r"^namespace\s+([\w:]+)\s*\{", f.read(), re.M))
        return found

    program = namespaces(["src"])
    only_tests = {n for n in namespaces(["tests", "bench", "fuzz"]) if n not in program}
    only_tests.add("testing")
    patterns = [re.compile(r"(?<![\w:])" + re.escape(n) + r"(?!\w)") for n in sorted(names)]
    patterns += [re.compile(r"(?<![\w:])" + re.escape(n) + r"::") for n in sorted(only_tests)]
    return patterns


def nm(path, *options):
    """[(type, demangled name)] of the symbols nm lists for `path`."""
    run = subprocess.run(["nm", "-C", *options, path], stdout=subprocess.PIPE,
                         stderr=subprocess.PIPE, text=True, errors="replace")
    if run.returncode != 0:
        return None, (run.stderr.strip().splitlines() or ["failed"])[-1]
    symbols = []
    for line in run.stdout.splitlines():
        m = re.match(r"^(?:[0-9a-fA-F]+)?\s+([A-Za-z?-])\s+(.*)$", line)
        if m:
            symbols.append((m.group(1), m.group(2)))
    return symbols, None


def check_symbols(rooms, build, shapes):
    if shutil.which("nm") is None:
        violation("symbols: nm is not on PATH (binutils); cannot look into the shipped program")
        return 0
    windows = windows_build(build)
    entries = [r for r in rooms if r.kind == "entry" and made_by(r, rooms, windows)]
    room_names = {r.name for r in rooms}
    # The archives of test code: the test machines, and every other static
    # library of the build that is no room (the tests' support).
    test_libraries = [r.name for r in rooms if "test" in r.marks]
    test_libraries += sorted(n for n, s in (shapes or {}).items()
                             if s == "octagon" and n not in room_names and "::" not in n)
    archives = {}
    for folder, dirs, files in os.walk(build):
        dirs[:] = [d for d in dirs if d != "CMakeFiles"]
        for name in test_libraries:
            if f"lib{name}.a" in files:
                archives.setdefault(name, os.path.join(folder, f"lib{name}.a"))
    strong = {}
    for name in test_libraries:
        if name not in archives:
            if name in room_names:
                violation(f"symbols: no archive lib{name}.a under {build}; build it to check the shipped program")
            continue
        symbols, error = nm(archives[name], "--defined-only")
        if symbols is None:
            violation(f"symbols: nm of {archives[name]} failed: {error}")
            continue
        for kind, symbol in symbols:
            if kind in "TDRB":
                strong.setdefault(symbol, name)
    patterns = test_names(rooms)

    checked = 0
    for entry in entries:
        binary = os.path.join(build, entry.name + (".exe" if windows else ""))
        if not os.path.isfile(binary):
            violation(f"symbols: no built {entry.name} at {binary}")
            continue
        symbols, error = nm(binary, "--defined-only")
        if symbols is None:
            violation(f"symbols: nm of {binary} failed: {error}")
            continue
        if not symbols:
            violation(f"symbols: {binary} has no symbols to check (stripped?)")
            continue
        seen = set()
        for kind, symbol in symbols:
            checked += 1
            if symbol in seen:
                continue
            # A COFF archive marks no template or inline code weak, so only
            # the names are held against the test code in the Windows build.
            if symbol in strong and not windows:
                seen.add(symbol)
                violation(f"symbols: {entry.name} holds {symbol} of {strong[symbol]}")
            elif any(p.search(symbol) for p in patterns):
                seen.add(symbol)
                violation(f"symbols: {entry.name} holds test code: {symbol}")
    return checked


# ---------------------------------------------------------------- main


def main(argv):
    if len(argv) > 2 or (len(argv) == 2 and argv[1] in ("-h", "--help")):
        print(__doc__.strip().splitlines()[2].strip(), file=sys.stderr)
        return 2
    build = None
    if len(argv) == 2:
        build = os.path.abspath(argv[1])
        if not os.path.isfile(os.path.join(build, "CMakeCache.txt")):
            print(f"check_layers: {argv[1]} is not a configured build folder", file=sys.stderr)
            return 2
    rooms = read_rooms()
    files, includes = check_includes(rooms)
    edges, source, shapes = check_links(rooms, build)
    summary = [f"{files} files, {includes} includes", f"{edges} links from {source}"]
    if build:
        symbols = check_symbols(rooms, build, shapes)
        summary.append(f"{symbols} symbols of the shipped program")
    else:
        summary.append("symbols not checked (no build given)")
    if violations:
        print(f"check_layers: {len(violations)} violation(s) against src/ROOMS")
        return 1
    print("check_layers: " + "; ".join(summary) + ": no violations")
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))
