"""Installation benchmark: the real program under Xvfb, driven with real X
input, beside quiet "unrar x" and a bare loop over the UnRAR library on the
same archive. Prints figures and the goals beside them; checks nothing beyond
each extraction being complete.

    bench/install [cache folder] [turns] [options: see install_main.py]

Two data sets are made once in the cache folder: a release-like set (a 120 MB
and a 60 MB incompressible file, a 70 MB text file, 2,000 small files),
archived as one archive and as 100 MB volumes, and 20,000 files of 0.5-3 KB
in one archive. Each turn installs through the program (click on "ok" to
"Done!" on screen, timed by qvx_repaint_probe from the X server's damage
reports), extracts with "unrar x -idq" and with qvx_bench_library_loop (open,
read header, process file, both callbacks, nothing else: the limit of any
program built on the library), in an order that turns round from turn to
turn, each into an empty folder on the same file system, after a sync. One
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
import threading
import time

sys.path.insert(0, os.path.join(os.path.dirname(__file__), "..", "tests", "e2e"))
import harness  # noqa: E402

BUILD = os.environ["QVX_BENCH_BUILD"]
PROBE = os.path.join(BUILD, "qvx_repaint_probe")
LOOP = os.path.join(BUILD, "bench", "qvx_bench_library_loop")
WORDS = ("installer volume archive entry progress window folder release text data header "
         "block abort title bar credits drive label picture caption").split()
ROW = 16  # item height of the folder list
SIDES = ("program", "unrar", "loop")
ANON_PERIOD_S = 0.005

# Goals: the program from the end of the press at most this many times the
# library loop; a new entry unshown, and a pointer move unanswered on screen,
# for at most these many ms; peak anonymous memory at most unrar x's plus
# this many MB.
LOOP_RATIO_GOAL = 1.05
UNSHOWN_GOAL_MS = 50
POINTER_GOAL_MS = 30
ANON_MARGIN_GOAL_MB = 10

# One form of archive: its name, its first (or only) volume, the folder of the
# data it holds, the function that makes that data and rar's extra switches.
Form = collections.namedtuple("Form", "name archive data make switches")

# One extraction: wall time in s (the program's from the end of its press on
# "ok"), peak resident and peak anonymous memory in MB, CPU time in s, and the
# files extracted (count, bytes).
Run = collections.namedtuple("Run", "seconds resident_mb anon_mb cpu_s tree")

# One turn: a Run per side, the probe's figures for the program, and the
# number of entries the library loop read.
Turn = collections.namedtuple("Turn", "program unrar loop figures entries")


def text_bytes(rnd, size):
    words = rnd.choices(WORDS, k=size // 6 + 16)
    lines = (" ".join(words[i:i + 12]) for i in range(0, len(words), 12))
    return "\n".join(lines).encode()[:size]


def write_file(path, *chunks):
    os.makedirs(os.path.dirname(path), exist_ok=True)
    with open(path, "wb") as f:
        for chunk in chunks:
            f.write(chunk)


def make_release_like(data):
    rnd = random.Random(7)
    media = os.path.join(data, "game", "media")
    write_file(os.path.join(media, "movie.bin"), *(rnd.randbytes(1 << 20) for _ in range(120)))
    write_file(os.path.join(media, "sounds.bin"), *(rnd.randbytes(1 << 20) for _ in range(60)))
    write_file(os.path.join(data, "game", "world.txt"), *(text_bytes(rnd, 1 << 20) for _ in range(70)))
    for i in range(2000):
        size = rnd.randint(1_000, 250_000)
        body = rnd.randbytes(size) if i % 2 else text_bytes(rnd, size)
        write_file(os.path.join(data, "game", "files", f"set{i // 100:02d}", f"item{i:04d}.dat"), body)


def make_small_files(data):
    rnd = random.Random(11)
    for i in range(20_000):
        size = rnd.randint(500, 3_000)
        body = rnd.randbytes(size) if i % 2 else text_bytes(rnd, size)
        write_file(os.path.join(data, "game", "notes", f"set{i // 200:03d}", f"note{i:05d}.txt"), body)


def forms_in(cache):
    release_like = os.path.join(cache, "data")
    small = os.path.join(cache, "small-data")
    return [Form("one archive", os.path.join(cache, "one", "game.rar"), release_like,
                 make_release_like, []),
            Form("volumes", os.path.join(cache, "volumes", "game.part1.rar"), release_like,
                 make_release_like, ["-v100m"]),
            Form("many small files", os.path.join(cache, "small", "game.rar"), small,
                 make_small_files, [])]


def made_once(folder, make):
    """Runs make(folder) unless the folder is there: it is made beside and
    renamed into place when complete, so an interrupted run leaves nothing
    that looks whole."""
    if os.path.isdir(folder):
        return
    partial = folder + ".part"
    shutil.rmtree(partial, ignore_errors=True)
    make(partial)
    os.rename(partial, folder)


def prepare(cache, wanted=lambda form: True):
    """The wanted forms, each one's data set and archive made once."""
    forms = [form for form in forms_in(cache) if wanted(form)]
    for form in forms:
        if os.path.exists(form.archive):
            continue
        print(f"making the archive for {form.name} (once)...", flush=True)
        made_once(form.data, form.make)
        made_once(os.path.dirname(form.archive), lambda folder, form=form: archive_into(folder, form))
    return forms


def archive_into(folder, form):
    name = os.path.basename(form.archive).replace(".part1", "")
    os.makedirs(folder)
    subprocess.run(["rar", "a", "-ma5", "-r", "-idq", "-y", *form.switches, os.path.join(folder, name),
                    "game"], cwd=form.data, check=True)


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


def release_folder(cache, form):
    """A release folder holding the built program (and any runtime folder
    beside it), install.ini and links to the form's volumes."""
    release = os.path.join(cache, "release")
    shutil.rmtree(release, ignore_errors=True)
    demo = os.path.join(BUILD, "demo-release")
    shutil.copytree(demo, release, ignore=lambda d, names: [n for n in names if n.endswith(".rar")])
    folder = os.path.dirname(form.archive)
    for name in os.listdir(folder):
        os.symlink(os.path.join(folder, name), os.path.join(release, name))
    with open(os.path.join(release, "install.ini"), "w") as f:
        f.write(f"[FLAGS]\nTITLEMAIN=Benchmark\nTITLESUB={form.name}\n"
                f"SOURCE={os.path.basename(form.archive)}\n")
    return release


class Child:
    """A child process whose peak anonymous memory is followed while it runs.

    The kernel keeps a peak of the whole resident set only (VmHWM, which
    counts the pages of mapped files too), none of RssAnon; so a thread reads
    RssAnon from /proc/PID/status every 5 ms and keeps the largest. The child
    is waited for without being reaped first, so the last reads still name
    it."""

    def __init__(self, command, **popen_args):
        self.proc = subprocess.Popen(command, **popen_args)
        self.anon_kb = 0
        self.status_fd = os.open(f"/proc/{self.proc.pid}/status", os.O_RDONLY)
        self.ended = threading.Event()
        self.sampler = threading.Thread(target=self.sample, daemon=True)
        self.sampler.start()

    def sample(self):
        while True:
            for line in os.pread(self.status_fd, 8192, 0).split(b"\n"):
                if line.startswith(b"RssAnon:"):
                    self.anon_kb = max(self.anon_kb, int(line.split()[1]))
            if self.ended.wait(ANON_PERIOD_S):
                return

    def wait(self):
        """Waits for the end; returns the exit status and resource usage."""
        os.waitid(os.P_PID, self.proc.pid, os.WEXITED | os.WNOWAIT)
        self.ended.set()
        self.sampler.join()
        os.close(self.status_fd)
        _, status, usage = os.wait4(self.proc.pid, 0)
        self.proc.returncode = status
        return status, usage

    def result(self, seconds, usage, target):
        return Run(seconds, usage.ru_maxrss / 1024, self.anon_kb / 1024,
                   usage.ru_utime + usage.ru_stime, tree_size(target))


def select_target_and_press_ok(screen, work, target, watch):
    """From the main window to the click on "ok" in the folder selection
    window; returns the probe's figures."""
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
    return figures


def run_program(screen, work, release, watch=False):
    """One installation by real clicks; returns the probe's figures and the
    program's Run. With watch, the probe also follows the writes to the
    destination (which costs the kernel an event per write, so timed turns go
    without)."""
    target = fresh_target(work)
    child = Child([os.path.join(release, "qvx-installer")], cwd=work, env=screen.env(),
                  stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    figures = select_target_and_press_ok(screen, work, target, watch)
    status, usage = child.wait()
    if status != 0:
        raise RuntimeError(f"program ended with status {status}")
    # The press on "ok" shows for 100 ms before the selection window closes
    # and the installation begins.
    after_press_s = (figures["done"] - figures["closed"]) / 1000
    return figures, child.result(after_press_s, usage, target)


def run_command(work, command, target_switch=""):
    """One extraction by a command line into a fresh target (the command's
    last argument, after target_switch); returns its Run and its output."""
    target = fresh_target(work)
    start = time.monotonic()
    child = Child(command + [target_switch + target + "/"], stdout=subprocess.PIPE,
                  stderr=subprocess.DEVNULL)
    status, usage = child.wait()
    elapsed = time.monotonic() - start
    output = child.proc.stdout.read().decode()
    child.proc.stdout.close()
    if status != 0:
        raise RuntimeError(f"{command[0]} ended with status {status}")
    return child.result(elapsed, usage, target), output


def run_loop(work, archive):
    """The library loop; returns its Run and the number of entries it read."""
    run, output = run_command(work, [LOOP, archive])
    return run, int(output.split("=")[1])


def one_turn(screen, work, release, archive, number):
    """The three sides on the same archive, in an order that turns round."""
    order = SIDES[number % 3:] + SIDES[:number % 3]
    results = {}
    for side in order:
        if side == "program":
            results["figures"], results["program"] = run_program(screen, work, release)
        elif side == "unrar":
            results["unrar"] = run_command(work, ["unrar", "x", "-idq", "-y", archive])[0]
        else:
            results["loop"], results["entries"] = run_loop(work, archive)
    turn = Turn(**results)
    if not turn.program.tree == turn.unrar.tree == turn.loop.tree:
        raise RuntimeError(f"extraction incomplete: {turn.program.tree}, {turn.unrar.tree}, "
                           f"{turn.loop.tree}")
    return turn


def from_click_s(turn):
    return turn.figures["done"] / 1000


def window_cost_us(turn):
    """What the window costs per entry: the program after the press beyond
    the library loop, per entry read, in µs."""
    return (turn.program.seconds - turn.loop.seconds) / turn.entries * 1e6


TIME_COLUMNS = ("from click s", "after press s", "unrar s", "loop s", "after press/loop",
                "after press/unrar", "from click/unrar")
TURN_HEADER = ("turn  " + "  ".join(TIME_COLUMNS) + "  shown ms  max gap ms  repaints  "
               "pointer med/max ms (n, missed)  resident MB p/u/l  anon MB p/u/l  CPU s p/u/l  load")


def time_figures(turn):
    """The figures under TIME_COLUMNS: the program's time from the click and
    from the end of the press, unrar x's, the loop's, and their ratios."""
    press, click = turn.program.seconds, from_click_s(turn)
    return (click, press, turn.unrar.seconds, turn.loop.seconds, press / turn.loop.seconds,
            press / turn.unrar.seconds, click / turn.unrar.seconds)


def time_cells(figures):
    return "  ".join(f"{value:{len(title)}.3f}" for value, title in zip(figures, TIME_COLUMNS))


def pointer_cell(figures):
    return (f"{figures['pointer_median']:.1f}/{figures['pointer_max']:.1f} "
            f"({int(figures['pointer_n'])}, {int(figures['pointer_missed'])})")


def print_turn(number, turn):
    figures, sides = turn.figures, (turn.program, turn.unrar, turn.loop)
    print(f"{number:4d}  {time_cells(time_figures(turn))}  "
          f"{figures['shown']:8.1f}  {figures['max_gap']:10.1f}  {int(figures['repaints']):8d}  "
          f"{pointer_cell(figures):>30}  "
          f"{'/'.join(f'{s.resident_mb:.1f}' for s in sides):>17}  "
          f"{'/'.join(f'{s.anon_mb:.1f}' for s in sides):>13}  "
          f"{'/'.join(f'{s.cpu_s:.2f}' for s in sides):>11}  {os.getloadavg()[0]:4.2f}", flush=True)


def median(values):
    return statistics.median(list(values))


def print_medians(rows):
    medians = [median(column) for column in zip(*map(time_figures, rows))]
    print(f"med.  {time_cells(medians)}  worst gap {max(r.figures['max_gap'] for r in rows):.1f} ms")


def goal_line(what, figure, goal, unit):
    """One goal beside its figure: a ratio to three places, ms and MB to one."""
    places = 1 if unit else 3
    print(f"  {what:<45} {figure:8.{places}f} {unit:<2}  at most {goal:7.{places}f} {unit:<2}  "
          f"{'met' if figure <= goal else 'MISSED'}")


def print_goals(rows, watched):
    """Each goal beside its figure: medians of the turns for time, the worst
    turn for the pointer and memory, the watched run for unshown entries."""
    ratio = median(r.program.seconds / r.loop.seconds for r in rows)
    pointer = max(r.figures["pointer_max"] for r in rows)
    anon = max(r.program.anon_mb for r in rows)
    anon_limit = max(r.unrar.anon_mb for r in rows) + ANON_MARGIN_GOAL_MB
    print("goals:")
    goal_line("program after press / library loop (median)", ratio, LOOP_RATIO_GOAL, "")
    goal_line("new entry unshown (watched run)", watched["max_stale"], UNSHOWN_GOAL_MS, "ms")
    goal_line("pointer to repaint (worst)", pointer, POINTER_GOAL_MS, "ms")
    goal_line(f"peak anonymous memory (unrar x's + {ANON_MARGIN_GOAL_MB} MB)", anon, anon_limit, "MB")
    print(f"window cost per entry: {median(map(window_cost_us, rows)):.1f} µs "
          f"((program after press - library loop) / {rows[0].entries} entries, median)")


def run_form(screen, cache, work, form, turns):
    """The turns of one form, then one watched installation; prints their
    figures and returns the turns."""
    release = release_folder(cache, form)
    rows = []
    print(f"\n{form.name}: {os.path.basename(form.archive)}")
    print(TURN_HEADER)
    for number in range(turns):
        rows.append(one_turn(screen, work, release, form.archive, number))
        print_turn(number, rows[-1])
    print_medians(rows)
    # One more installation, its writes followed: how long the library went
    # without writing (nothing new to show) and how long a new entry went
    # unshown, beside the longest repaint gap.
    watched = run_program(screen, work, release, watch=True)[0]
    print(f"watched run: longest repaint gap {watched['max_gap']:.1f} ms, library quiet "
          f"for up to {watched['max_quiet']:.1f} ms, a new entry unshown for up to "
          f"{watched['max_stale']:.1f} ms")
    if watched["watch_overflows"]:
        print(f"  (the kernel dropped events on the destination {int(watched['watch_overflows'])} "
              f"times: both figures are too low)")
    print_goals(rows, watched)
    return rows


def run_local(screen, cache, work, forms, turns):
    """The turns of every form from a local disk, then the ratios over all."""
    every_turn = []
    for form in forms:
        every_turn += run_form(screen, cache, work, form, turns)
    print_totals(every_turn)


def print_totals(every_turn):
    ratios = [median(column) for column in zip(*map(time_figures, every_turn))][4:]
    print(f"\ntime ratios (medians of {len(every_turn)} turns): program after its 100 ms press on "
          f"\"ok\" / library loop {ratios[0]:.3f}, / unrar x {ratios[1]:.3f}; "
          f"from the click / unrar x {ratios[2]:.3f}")
