"""The installation benchmark's medium dimension: the release served through
qvx_paced_medium (instruments/PacedMedium.cpp), a read-only FUSE file system paced
at a medium's speed, mounted fresh for every side so that nothing of it is in
the page cache.

For each form and speed, in an order that turns round from turn to turn:
the program installing from the medium (from the end of its press on "ok" to
"Done!" on screen), the library loop, quiet "unrar x" and "7z x" (7-Zip's RAR
codec) extracting from it, and "cat" reading every volume through it; once
per form and turn, the program installing the same archive from a local
disk. What limits an installation from a medium is the longer of reading the
medium and installing from a local disk; each ratio is printed beside its
goal.
"""
import collections
import os
import shutil
import subprocess
import time

import harness
import install_bench as bench

PACED_MEDIUM = os.path.join(bench.BUILD, "qvx_paced_medium")
SIDES = ("program", "loop", "unrar", "7z", "read")

# Goals: at 100 MB/s and faster, the program at most this many times the
# limit, max(reading the medium, the program from a local disk), and at most
# this many times quiet unrar x from the same medium; slower, at most this
# many times the read time.
LIMIT_RATIO_GOAL = 1.10
UNRAR_RATIO_GOAL = 0.90
FAST_FROM_MB_PER_S = 100
SLOW_READ_RATIO_GOAL = 1.03

# One turn of one form at one speed: seconds per side, the program's peak
# anonymous memory and unrar x's in MB.
MediumTurn = collections.namedtuple("MediumTurn", "seconds program_anon_mb unrar_anon_mb")


def medium_source(cache, form):
    """The folder the medium serves: the built release (program and runtime),
    install.ini and the form's volumes (hard links: the medium is paced, not
    the disk under it)."""
    source = os.path.join(cache, "medium-source")
    shutil.rmtree(source, ignore_errors=True)
    local = bench.release_folder(cache, form)
    shutil.copytree(local, source, symlinks=False,
                    ignore=lambda d, names: [n for n in names if n.endswith(".rar")])
    folder = os.path.dirname(form.archive)
    for name in sorted(os.listdir(folder)):
        os.link(os.path.join(folder, name), os.path.join(source, name))
    return source


def volumes_of(folder):
    return sorted(os.path.join(folder, n) for n in os.listdir(folder) if n.endswith(".rar"))


def time_read(volumes):
    """Seconds to read every volume once, in order."""
    start = time.monotonic()
    subprocess.run(["cat", *volumes], stdout=subprocess.DEVNULL, check=True)
    return time.monotonic() - start


def run_side(side, screen, work, mount, archive):
    """One side from the mounted medium: its seconds and Run (None for the
    read side)."""
    if side == "program":
        run = bench.run_program(screen, work, mount)[1]
    elif side == "loop":
        run = bench.run_loop(work, archive)[0]
    elif side == "unrar":
        run = bench.run_command(work, ["unrar", "x", "-idq", "-y", archive])[0]
    elif side == "7z":
        run = bench.run_command(work, ["7z", "x", "-y", "-bso0", "-bsp0", archive], "-o")[0]
    else:
        return time_read(volumes_of(mount)), None
    return run.seconds, run


def medium_turn(screen, cache, work, source, form, speed, number):
    """Every side once from a fresh mount each; checks that every extraction
    is complete."""
    mount = os.path.join(cache, "medium")
    os.makedirs(mount, exist_ok=True)
    archive = os.path.join(mount, os.path.basename(form.archive))
    order = SIDES[number % len(SIDES):] + SIDES[:number % len(SIDES)]
    seconds, runs = {}, {}
    for side in order:
        medium = harness.PacedMedium(source, mount, speed, program=PACED_MEDIUM)
        try:
            seconds[side], runs[side] = run_side(side, screen, work, mount, archive)
        finally:
            medium.unmount()
    trees = {side: run.tree for side, run in runs.items() if run}
    if len(set(trees.values())) != 1:
        raise RuntimeError(f"extraction incomplete: {trees}")
    return MediumTurn(seconds, runs["program"].anon_mb, runs["unrar"].anon_mb)


def local_program_s(screen, cache, work, form):
    """The program installing the form's archive from a local disk."""
    return bench.run_program(screen, work, bench.release_folder(cache, form))[1].seconds


COLUMNS = ("read s", "program s", "local s", "loop s", "unrar s", "7z s", "program/limit",
           "program/unrar", "7z/limit", "anon MB p/u")


def ratios(seconds):
    """The program's and 7-Zip's times against the limit, and the program's
    against unrar x."""
    limit = max(seconds["read"], seconds["local"])
    return seconds["program"] / limit, seconds["program"] / seconds["unrar"], seconds["7z"] / limit


def print_row(label, seconds, anon):
    figures = [seconds[s] for s in ("read", "program", "local", "loop", "unrar", "7z")]
    figures += ratios(seconds)
    cells = "  ".join(f"{v:{len(c)}.3f}" for v, c in zip(figures, COLUMNS))
    print(f"{label:>6}  {cells}  {anon:>11}  load {os.getloadavg()[0]:.2f}", flush=True)


def print_medium_goals(speed, seconds):
    to_limit, to_unrar, sevenzip = ratios(seconds)
    if speed >= FAST_FROM_MB_PER_S:
        bench.goal_line("program / max(read, local program) (median)", to_limit,
                        LIMIT_RATIO_GOAL, "")
        bench.goal_line("program / unrar x from the medium (median)", to_unrar,
                        UNRAR_RATIO_GOAL, "")
        print(f"  7z x / max(read, local program) (median)      {sevenzip:8.3f}")
    else:
        bench.goal_line("program / read (median)", seconds["program"] / seconds["read"],
                        SLOW_READ_RATIO_GOAL, "")


def run_speed(screen, cache, work, source, form, speed, turns, local_seconds):
    print(f"\n{form.name} from a medium at {speed} MB/s")
    print("turn    " + "  ".join(COLUMNS))
    rows = []
    for number in range(turns):
        turn = medium_turn(screen, cache, work, source, form, speed, number)
        turn.seconds["local"] = local_seconds[number]
        rows.append(turn)
        print_row(str(number), turn.seconds,
                  f"{turn.program_anon_mb:.1f}/{turn.unrar_anon_mb:.1f}")
    medians = {side: bench.median(r.seconds[side] for r in rows) for side in rows[0].seconds}
    print_row("med.", medians, "")
    print_medium_goals(speed, medians)
    return medians


def run_media(screen, cache, work, forms, speeds, turns):
    """Every form at every speed; a summary table of the medians at the end."""
    summary = []
    for form in forms:
        local_seconds = [local_program_s(screen, cache, work, form) for _ in range(turns)]
        source = medium_source(cache, form)
        for speed in speeds:
            summary.append((form.name, speed,
                            run_speed(screen, cache, work, source, form, speed, turns,
                                      local_seconds)))
        shutil.rmtree(source, ignore_errors=True)
    print("\nmedians (s): form, MB/s, read, program, local program, loop, unrar x, 7z x")
    for name, speed, m in summary:
        print(f"  {name:<12} {speed:4d}  {m['read']:7.2f} {m['program']:7.2f} {m['local']:7.2f} "
              f"{m['loop']:7.2f} {m['unrar']:7.2f} {m['7z']:7.2f}")
