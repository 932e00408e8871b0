"""Installation benchmark: the real program under Xvfb, driven with real X
input, paired with "unrar x" on the same archive. Prints figures; checks
nothing beyond the installation being complete.

    bench/install [cache folder] [turns]

The release-like data set (a 120 MB and a 60 MB incompressible file, a 70 MB
text file, 2,000 small files) is made once in the cache folder and archived
twice: as one archive and as 100 MB volumes. Each turn installs through the
program (click on "ok" to "Done!" on screen, timed by qvx_repaint_probe from
the X server's damage reports) and extracts with "unrar x", in alternating
order, each into an empty folder on the same file system, after a sync. One
more installation of each form, with the probe following the writes to the
destination, tells the window's repaint gaps from the library's own pauses.
"""
import collections
import os
import random
import shutil
import statistics
import subprocess
import sys
import time

sys.path.insert(0, os.path.join(os.path.dirname(__file__), "..", "tests", "e2e"))
import harness  # noqa: E402

BUILD = os.environ["QVX_BENCH_BUILD"]
PROBE = os.path.join(BUILD, "qvx_repaint_probe")
WORDS = ("installer volume archive entry progress window folder release text data header "
         "block abort title bar credits drive label picture caption").split()
ROW = 16  # item height of the folder list


def text_bytes(rnd, size):
    words = rnd.choices(WORDS, k=size // 6 + 16)
    lines = (" ".join(words[i:i + 12]) for i in range(0, len(words), 12))
    return "\n".join(lines).encode()[:size]


def make_data(data):
    rnd = random.Random(7)
    os.makedirs(os.path.join(data, "game", "media"))
    with open(os.path.join(data, "game", "media", "movie.bin"), "wb") as f:
        for _ in range(120):
            f.write(rnd.randbytes(1 << 20))
    with open(os.path.join(data, "game", "media", "sounds.bin"), "wb") as f:
        for _ in range(60):
            f.write(rnd.randbytes(1 << 20))
    with open(os.path.join(data, "game", "world.txt"), "wb") as f:
        for _ in range(70):
            f.write(text_bytes(rnd, 1 << 20))
    for i in range(2000):
        folder = os.path.join(data, "game", "files", f"set{i // 100:02d}")
        os.makedirs(folder, exist_ok=True)
        size = rnd.randint(1_000, 250_000)
        body = rnd.randbytes(size) if i % 2 else text_bytes(rnd, size)
        with open(os.path.join(folder, f"item{i:04d}.dat"), "wb") as f:
            f.write(body)


def prepare(cache):
    """The data set and both archive forms, made once."""
    data = os.path.join(cache, "data")
    forms = {"one archive": os.path.join(cache, "one", "game.rar"),
             "volumes": os.path.join(cache, "volumes", "game.part1.rar")}
    if all(os.path.exists(p) for p in forms.values()):
        return forms
    shutil.rmtree(cache, ignore_errors=True)
    print("making the data set and its archives (once)...", flush=True)
    make_data(data)
    for name, switches in (("one", []), ("volumes", ["-v100m"])):
        os.makedirs(os.path.join(cache, name))
        subprocess.run(["rar", "a", "-ma5", "-r", "-idq", "-y", *switches,
                        os.path.join(cache, name, "game.rar"), "game"], cwd=data, check=True)
    return forms


def tree_size(root):
    files = total = 0
    for folder, _, names in os.walk(root):
        for name in names:
            files += 1
            total += os.path.getsize(os.path.join(folder, name))
    return files, total


def fresh_target(work):
    target = os.path.join(work, "target")
    shutil.rmtree(target, ignore_errors=True)
    subprocess.run(["sync"], check=True)
    os.makedirs(target)
    return target


def release_folder(cache, archive):
    """A release folder holding the built program (and any runtime folder
    beside it), install.ini and links to the archive's volumes."""
    release = os.path.join(cache, "release")
    shutil.rmtree(release, ignore_errors=True)
    demo = os.path.join(BUILD, "demo-release")
    shutil.copytree(demo, release, ignore=lambda d, names: [n for n in names if n.endswith(".rar")])
    folder = os.path.dirname(archive)
    for name in os.listdir(folder):
        os.symlink(os.path.join(folder, name), os.path.join(release, name))
    with open(os.path.join(release, "install.ini"), "w") as f:
        f.write(f"[FLAGS]\nTITLEMAIN=Benchmark\nTITLESUB=release-like set\n"
                f"SOURCE={os.path.basename(archive)}\n")
    return release


def run_program(screen, work, release, watch=False):
    """One installation by real clicks; returns the probe's figures and the
    program's peak resident memory in MB. With watch, the probe also follows
    the writes to the destination (which costs the kernel an event per write,
    so timed turns go without)."""
    target = fresh_target(work)
    proc = subprocess.Popen([os.path.join(release, "qvx-installer")], cwd=work, env=screen.env(),
                            stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    main = screen.wait_for_window("QVX-Installer v1.0")
    time.sleep(0.3)
    ox, oy = screen.geometry(main)[:2]
    screen.click(ox + 160, oy + 442)  # install
    screen.wait_for_window("Select installation directory..")
    time.sleep(0.3)
    # Rows: "/", one per folder on the way to the work folder, then its only
    # sub-folder, "target".
    depth = len([p for p in work.split("/") if p])
    screen.click(ox + 145 + 60, oy + 93 + 64 + (depth + 1) * ROW + 8)
    screen.xdotool("click", "--repeat", "2", "--delay", "60", "1")
    time.sleep(0.3)
    out = subprocess.run([PROBE, "click", str(ox + 145 + 38), str(oy + 93 + 284)] +
                         ([target] if watch else []), env=screen.env(),
                         capture_output=True, text=True, check=True).stdout
    figures = dict((k, float(v)) for k, v in (item.split("=") for item in out.split()))
    screen.wait_for_window("Notify", timeout=60)
    time.sleep(0.2)
    screen.click(ox + 145 + 290, oy + 153 + 91)  # okie
    screen.wait_for_window("Notify", gone=True)
    screen.move(ox + 250, oy + 200)
    screen.key("Escape")
    _, status, usage = os.wait4(proc.pid, 0)
    if status != 0:
        raise RuntimeError(f"program ended with status {status}")
    return figures, usage.ru_maxrss / 1024, cpu_seconds(usage), tree_size(target)


def cpu_seconds(usage):
    return usage.ru_utime + usage.ru_stime


def run_unrar(work, archive):
    target = fresh_target(work)
    start = time.monotonic()
    proc = subprocess.Popen(["unrar", "x", "-y", archive, target + "/"],
                            stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    _, status, usage = os.wait4(proc.pid, 0)
    elapsed = time.monotonic() - start
    if status != 0:
        raise RuntimeError(f"unrar ended with status {status}")
    return elapsed, usage.ru_maxrss / 1024, cpu_seconds(usage), tree_size(target)


# One paired turn: times in s, ratios program / unrar (after_press: from the
# end of the press on "ok"), the probe's figures, peak memory in MB, CPU in s.
Turn = collections.namedtuple("Turn", "program_s unrar_s ratio after_press figures program_mb "
                                      "unrar_mb program_cpu unrar_cpu")


def print_turn(number, turn):
    figures = turn.figures
    print(f"{number:4d}  {turn.program_s:9.3f}  {turn.unrar_s:7.3f}  {turn.ratio:5.3f}  "
          f"{turn.after_press:17.3f}  "
          f"{figures['shown']:8.1f}  {figures['max_gap']:10.1f}  {int(figures['repaints']):8d}  "
          f"{figures['pointer_median']:7.1f}/{figures['pointer_max']:.1f} "
          f"({int(figures['pointer_n'])}, {int(figures['pointer_missed'])})  "
          f"{turn.program_mb:10.1f}  {turn.unrar_mb:8.1f}  "
          f"{turn.program_cpu:8.2f}/{turn.unrar_cpu:.2f}  {os.getloadavg()[0]:4.2f}", flush=True)


def paired_turn(screen, work, release, archive, turn):
    """The program and "unrar x" on the same archive, in alternating order."""
    results = {}
    for who in (("program", "unrar") if turn % 2 == 0 else ("unrar", "program")):
        if who == "program":
            results[who] = run_program(screen, work, release)
        else:
            results[who] = run_unrar(work, archive)
    figures, program_mb, program_cpu, program_tree = results["program"]
    unrar_s, unrar_mb, unrar_cpu, unrar_tree = results["unrar"]
    if program_tree != unrar_tree:
        raise RuntimeError(f"installation incomplete: {program_tree} != {unrar_tree}")
    program_s = figures["done"] / 1000
    # The press on "ok" shows for 100 ms before the selection window closes
    # and the installation begins.
    after_press = (figures["done"] - figures["closed"]) / 1000 / unrar_s
    return Turn(program_s, unrar_s, program_s / unrar_s, after_press, figures, program_mb,
                unrar_mb, program_cpu, unrar_cpu)


def main():
    cache = os.path.abspath(sys.argv[1] if len(sys.argv) > 1 else "/tmp/qvx-install-bench")
    turns = int(sys.argv[2]) if len(sys.argv) > 2 else 5
    forms = prepare(cache)
    work = os.path.join(cache, "w")
    os.makedirs(work, exist_ok=True)
    screen = harness.Screen()
    every_turn = []
    try:
        for form, archive in forms.items():
            release = release_folder(cache, archive)
            rows = []
            print(f"\n{form}: {os.path.basename(archive)}")
            print("turn  program s  unrar s  ratio  ratio after press  shown ms  max gap ms  repaints  "
                  "pointer med/max ms (n, missed)  program MB  unrar MB  CPU s program/unrar  load")
            for number in range(turns):
                rows.append(paired_turn(screen, work, release, archive, number))
                print_turn(number, rows[-1])
            every_turn += rows
            med = lambda field: statistics.median(getattr(r, field) for r in rows)  # noqa: E731
            print(f"median  {med('program_s'):7.3f}  {med('unrar_s'):7.3f}  {med('ratio'):5.3f}  "
                  f"{med('after_press'):17.3f}   "
                  f"worst gap {max(r.figures['max_gap'] for r in rows):.1f} ms, worst pointer "
                  f"{max(r.figures['pointer_max'] for r in rows):.1f} ms, peak memory "
                  f"{max(r.program_mb for r in rows):.1f} MB against "
                  f"{max(r.unrar_mb for r in rows):.1f} MB")
            # One more installation, its writes followed: how long the
            # library went without writing (nothing new to show) and how long
            # a new entry went unshown, beside the longest repaint gap.
            watched = run_program(screen, work, release, watch=True)[0]
            print(f"watched run: longest repaint gap {watched['max_gap']:.1f} ms, library quiet "
                  f"for up to {watched['max_quiet']:.1f} ms, a new entry unshown for up to "
                  f"{watched['max_stale']:.1f} ms")
    finally:
        screen.close()
    print(f"\ntime ratio (program / unrar x, median of {len(every_turn)} pairs): "
          f"{statistics.median(t.ratio for t in every_turn):.3f} from the click on \"ok\", "
          f"{statistics.median(t.after_press for t in every_turn):.3f} from the end of its "
          f"100 ms press")


if __name__ == "__main__":
    main()
