#!/usr/bin/env python3
"""Writes the table of bench/RESULTS.md from the runs of scripts/bench.sh.

  usage: python3 bench/report.py META TIMES [NOTES] > bench/RESULTS.md

META holds key=value lines on the machine and the run (a key ending in "<<"
starts a block that ends with a line ">>"). TIMES has one line per run:
  fs job size tool round wall user system rss
with wall "failed" for a run that failed or lost a file and rss "-" where it
was not measured. Each figure is a median over the rounds; a ratio between
two tools is the median of their ratios round by round (the two ran next to
each other in every round, so a slow spell of the machine falls on both).
NOTES, a Markdown file kept by hand (bench/NOTES.md), is copied to the end as
it stands, so that what was learnt about the figures outlives each run.
Standard library only.
"""

import statistics
import sys
from collections import defaultdict

FS_NAMES = {
    "tmp": "the temporary folder's file system",
    "tmpfs": "tmpfs",
    "ext4j": "ext4 with a journal (loop image)",
}
FS_ORDER = ["tmp", "tmpfs", "ext4j"]
TOOL_NAMES = {
    "tarnwick": "tarnwick",
    "mv-n-t": "one `mv -n -t`",
    "floor": "floor (C)",
    "floor-record": "floor with a pending record (C)",
    "rsync-fsync": "`rsync --fsync`",
    "rsync": "`rsync` (no --fsync)",
    "floor-11766": "floor, 11,766-byte blocks",
    "floor-1m": "floor, 1 MiB blocks",
    "cp-sync": "`cp` + `sync`",
}
TOOL_ORDER = list(TOOL_NAMES)
JOB_ORDER = ["rename", "copy", "big"]
GiB = 1 << 30


def read_meta(path):
    meta, profiles, skipped, fs = {}, {}, {}, {}
    block, lines = None, []
    for line in open(path, encoding="utf-8"):
        line = line.rstrip("\n")
        if block is not None:
            if line == ">>":
                profiles[block] = lines
                block, lines = None, []
            else:
                lines.append(line)
            continue
        if line.endswith("<<"):
            block = line[:-2]
            continue
        key, _, value = line.partition("=")
        if key.startswith("skipped."):
            skipped[key[8:]] = value
        elif key.startswith("fs."):
            fs[key[3:]] = value
        else:
            meta[key] = value
    return meta, profiles, skipped, fs


def read_runs(path):
    """runs[(fs, job, size, tool)] = {round: (wall, user, system, rss)}, wall None if failed."""
    runs = defaultdict(dict)
    for line in open(path, encoding="utf-8"):
        fs, job, size, tool, rnd, wall, user, system, rss = line.split()
        if wall == "failed":
            value = None
        else:
            value = (float(wall), float(user), float(system), None if rss == "-" else int(rss))
        runs[(fs, job, int(size), tool)][int(rnd)] = value
    return runs


def label(job, size):
    if job == "big":
        if size == 2 * GiB - 1:
            return "one file of 2 GiB - 1"
        if size % GiB == 0:
            return "one file of %d GiB" % (size // GiB)
        return "one file of %s bytes" % format(size, ",")
    return "%s x %s" % (format(size, ","), "2 KB" if job == "rename" else "16 KB")


def short(size, job="rename"):
    if job == "big":
        return label(job, size)[len("one file of "):]
    if size >= 1000 and size % 1000 == 0:
        return "%dk" % (size // 1000)
    return str(size)


class Figures:
    def __init__(self, runs):
        self.runs = runs

    def ok(self, key):
        return {r: v for r, v in self.runs.get(key, {}).items() if v is not None}

    def failed(self, key):
        return any(v is None for v in self.runs.get(key, {}).values())

    def median(self, key, field=0):
        if self.failed(key):
            return None
        values = [v[field] for v in self.ok(key).values() if v[field] is not None]
        return statistics.median(values) if values else None

    def ratio(self, a, b):
        """Median of a's time over b's, round by round; None unless both ran cleanly."""
        if self.failed(a) or self.failed(b):
            return None
        x, y = self.ok(a), self.ok(b)
        pairs = [x[r][0] / y[r][0] for r in x if r in y and y[r][0] > 0]
        return statistics.median(pairs) if pairs else None


def main():
    meta, profiles, skipped, fs_desc = read_meta(sys.argv[1])
    runs = read_runs(sys.argv[2])
    f = Figures(runs)
    out = []
    say = out.append
    present = [fs for fs in FS_ORDER if any(k[0] == fs for k in runs)]
    present += sorted({k[0] for k in runs} - set(present))
    rounds = int(meta.get("rounds", "0"))

    say("# Benchmarks: TARNWICK against its peers and the floors of equal safety")
    say("")
    say("Written by `make bench` (`scripts/bench.sh`, then `bench/report.py`); every run rewrites this file.")
    say("")
    say("- Measured %s to %s; %s interleaved round%s per job%s." % (
        meta.get("date", "?"), meta.get("finished", "?"), rounds, "" if rounds == 1 else "s",
        "" if rounds >= 5 else " (a quick run: fewer than the 5 the goals are read from)"))
    say("- Command: `%s`." % meta.get("command", "?").strip())
    say("- Program: %s." % meta.get("build", "?"))
    say("- Machine: %s CPUs (`nproc`), %s of memory, kernel %s." % (
        meta.get("nproc", "?"), meta.get("memory", "?"), meta.get("kernel", "?")))
    say("- Load average (1, 5, 15 minutes): %s at the start, %s at the end." % (
        meta.get("load_start", "?"), meta.get("load_end", "?")))
    for fs in FS_ORDER + sorted((set(fs_desc) | set(skipped)) - set(FS_ORDER)):
        if fs in fs_desc:
            say("- `%s`, %s: %s." % (fs, FS_NAMES.get(fs, fs), fs_desc[fs]))
        if fs in skipped:
            say("- `%s`, %s: **skipped**, %s." % (fs, FS_NAMES.get(fs, fs), skipped[fs]))
    say("")
    say("Each tool of a job runs once per round, the order moving on by one each round, on a spool made anew")
    say("from hard links before each run (not timed). Times are hyperfine's: wall seconds; user CPU is the")
    say("process tree's. A ratio is the median of the two tools' ratios round by round. Floors: `bench/floor_rename.c`")
    say("(list, sort by date, per file a read lease and a no-replace rename) and `bench/floor_copy.c` (per file an")
    say("`O_TMPFILE` body, flushed, linked under its name, the folder flushed, the source unlinked, the date kept);")
    say("\"floor with a pending record\" adds what exactly once asks (a record made durable with the folder before the")
    say("publish, the source's folder flushed after its delete, then the record removed), as tarnwick keeps one.")
    say("Peak resident set: GNU time's %M on the rename path at its largest size. User CPU comes from the kernel's")
    say("accounting, which may count in ticks of a few milliseconds: at 1,000 files it is rough.")
    say("")

    # The goals of the speed issue, one line each per file system.
    say("## Goals")
    say("")
    say("| goal | file system | figures | met? |")
    say("|---|---|---|---|")

    def sizes_of(fs, job):
        return sorted({k[2] for k in runs if k[0] == fs and k[1] == job})

    def goal(text, fs, parts, met):
        verdict = "not measured" if met is None else ("yes" if met else "**no**")
        say("| %s | %s | %s | %s |" % (text, fs, "; ".join(parts) if parts else "-", verdict))

    def all_met(checks):
        if not checks or any(c is None for c in checks):
            return None
        return all(checks)

    for fs in present:
        parts, checks = [], []
        for n in sizes_of(fs, "rename"):
            x = f.ratio((fs, "rename", n, "tarnwick"), (fs, "rename", n, "mv-n-t"))
            parts.append("%s %s" % (short(n), "failed" if x is None else "%.2fx" % x))
            checks.append(None if x is None else x <= 1.5)
        goal("rename: at most 1.5x the time of one `mv -n -t`", fs, parts, all_met(checks))

        # What the goal leaves: the floor keeps the same promises with nothing else.
        parts = []
        for n in sizes_of(fs, "rename"):
            x = f.ratio((fs, "rename", n, "floor"), (fs, "rename", n, "mv-n-t"))
            if x is not None:
                parts.append("%s %.2fx" % (short(n), x))
        if parts:
            say("| rename: the floor's own time against one `mv -n -t` (no target) | %s | %s | - |" % (
                fs, "; ".join(parts)))

        parts, checks = [], []
        for n in sizes_of(fs, "rename"):
            u = f.median((fs, "rename", n, "tarnwick"), 1)
            um = f.median((fs, "rename", n, "mv-n-t"), 1)
            uf = f.median((fs, "rename", n, "floor"), 1)
            if u is None:
                parts.append("%s failed" % short(n))
                checks.append(None)
                continue
            ref = ", ".join("%s %.1f" % (t, v / n * 1e6) for t, v in (("mv", um), ("floor", uf)) if v is not None)
            parts.append("%s %.1f µs (%s)" % (short(n), u / n * 1e6, ref))
            checks.append(u / n * 1e6 <= 10)
        goal("rename: user CPU per file at most 10 µs", fs, parts, all_met(checks))

        sizes = sizes_of(fs, "rename")
        if 10000 in sizes and 100000 in sizes:
            t = [f.median((fs, "rename", n, "tarnwick")) for n in (10000, 100000)]
            m = [f.median((fs, "rename", n, "mv-n-t")) for n in (10000, 100000)]
            if None in t or None in m:
                goal("rename: growth 10k to 100k within 1.1x of `mv`'s", fs, ["failed"], None)
            else:
                g, gm = t[1] / t[0], m[1] / m[0]
                goal("rename: growth 10k to 100k within 1.1x of `mv`'s", fs,
                     ["tarnwick x%.2f, `mv` x%.2f: %.2f" % (g, gm, g / gm)], g / gm <= 1.1)

        parts, checks = [], []
        for n in sizes_of(fs, "copy"):
            x = f.ratio((fs, "copy", n, "tarnwick"), (fs, "copy", n, "floor"))
            parts.append("%s %s" % (short(n), "failed" if x is None else "%.2fx" % x))
            checks.append(None if x is None else x <= 1.15)
        if parts:
            goal("copy: at most 1.15x the time of the floor", fs, parts, all_met(checks))

        parts = []
        for n in sizes_of(fs, "copy"):
            x = f.ratio((fs, "copy", n, "tarnwick"), (fs, "copy", n, "floor-record"))
            parts.append("%s %s" % (short(n), "failed" if x is None else "%.2fx" % x))
        if parts and any(p.split()[1] != "failed" for p in parts):
            say("| copy: the time against the floor that also keeps a pending record (no target) | %s | %s | - |"
                % (fs, "; ".join(parts)))

        parts, checks = [], []
        for n in sizes_of(fs, "copy"):
            x = f.ratio((fs, "copy", n, "rsync-fsync"), (fs, "copy", n, "tarnwick"))
            parts.append("%s %s" % (short(n), "failed" if x is None else "%.2fx" % x))
            checks.append(None if x is None else x >= 1.0)
        if parts:
            if fs == "tmpfs":
                goal("copy: at least 1.0x the speed of `rsync --fsync`", fs, parts, all_met(checks))
            else:
                say("| copy: the speed against `rsync --fsync` (no target off tmpfs) | %s | %s | - |" % (
                    fs, "; ".join(parts)))

        parts, checks = [], []
        for n in sizes_of(fs, "big"):
            x = f.ratio((fs, "big", n, "cp-sync"), (fs, "big", n, "tarnwick"))
            t = f.median((fs, "big", n, "tarnwick"))
            c = f.median((fs, "big", n, "cp-sync"))
            if x is None or t is None or c is None:
                parts.append("%s failed" % short(n, "big"))
                checks.append(None)
                continue
            parts.append("%s %.2fx (%.0f against %.0f MiB/s)" % (short(n, "big"), x, n / t / 2**20, n / c / 2**20))
            checks.append(x >= 0.8)
        if parts:
            goal("one large file: at least 0.8x the speed of `cp` + `sync`", fs, parts, all_met(checks))

        rename_sizes = sizes_of(fs, "rename")
        if rename_sizes:
            n = rename_sizes[-1]
            r = f.median((fs, "rename", n, "tarnwick"), 3)
            m = f.median((fs, "rename", n, "mv-n-t"), 3)
            fl = f.median((fs, "rename", n, "floor"), 3)
            if r is None or m is None:
                why = "failed" if f.failed((fs, "rename", n, "tarnwick")) or f.failed(
                    (fs, "rename", n, "mv-n-t")) else "no peak measured at this size"
                goal("memory at %s files: within 1.5x of `mv`'s peak" % format(n, ","), fs, [why], None)
            else:
                goal("memory at %s files: within 1.5x of `mv`'s peak" % format(n, ","), fs,
                     ["%.1f MB against %.1f MB%s: %.2fx" % (
                         r / 1024, m / 1024, "" if fl is None else " (floor %.1f MB)" % (fl / 1024), r / m)],
                     r / m <= 1.5)
    say("")

    say("## Medians")
    say("")
    say("Seconds of wall time, median (min to max) of the rounds; user CPU is the median per run. The last column")
    say("is tarnwick's time over the tool's, the median of the rounds' ratios: above 1, tarnwick is slower.")
    say("")
    for fs in present:
        say("### `%s`: %s" % (fs, FS_NAMES.get(fs, fs)))
        say("")
        say("| job | size | tool | median s | min to max s | user s | rate | peak RSS | tarnwick / tool |")
        say("|---|---|---|---|---|---|---|---|---|")
        keys = sorted((k for k in runs if k[0] == fs),
                      key=lambda k: (JOB_ORDER.index(k[1]) if k[1] in JOB_ORDER else 9, k[2],
                                     TOOL_ORDER.index(k[3]) if k[3] in TOOL_ORDER else 99, k[3]))
        for k in keys:
            _, job, n, tool = k
            name = TOOL_NAMES.get(tool, tool)
            ok = f.ok(k)
            bad = len(runs[k]) - len(ok)
            if not ok or f.failed(k):
                say("| %s | %s | %s | failed in %d of %d | | | | | |" % (job, label(job, n), name, bad, len(runs[k])))
                continue
            walls = [v[0] for v in ok.values()]
            med = statistics.median(walls)
            user = f.median(k, 1)
            rss = f.median(k, 3)
            if job == "big":
                rate = "%.0f MiB/s" % (n / med / 2**20)
            else:
                rate = "%s files/s" % format(round(n / med), ",")
            tw = (fs, job, n, "tarnwick")
            ratio = "" if tool == "tarnwick" else f.ratio(tw, k)
            ratio = ratio if isinstance(ratio, str) else ("-" if ratio is None else "%.2fx" % ratio)
            say("| %s | %s | %s | %.3f | %.3f to %.3f | %.3f | %s | %s | %s |" % (
                job, label(job, n), name, med, min(walls), max(walls), user, rate,
                "" if rss is None else "%.1f MB" % (rss / 1024), ratio))
        say("")

    if profiles:
        say("## System calls of tarnwick (strace -c -f -w, 1,000 files)")
        say("")
        for key in sorted(profiles, key=lambda k: (FS_ORDER.index(k.split(".")[1]) if k.split(".")[1] in FS_ORDER else 9, k)):
            _, fs, path = key.split(".")
            say("`%s`, %s path:" % (fs, path))
            say("")
            say("```")
            out.extend(profiles[key])
            say("```")
            say("")

    if len(sys.argv) > 3:
        try:
            notes = open(sys.argv[3], encoding="utf-8").read().rstrip("\n")
        except FileNotFoundError:
            notes = ""
        if notes:
            say("")
            out.extend(notes.split("\n"))

    print("\n".join(out).rstrip("\n"))


if __name__ == "__main__":
    main()
