"""Drives the real program under Xvfb with real X input (xdotool) and reads
the screen back, as a person would see it."""
import filecmp
import os
import shutil
import signal
import subprocess
import tempfile
import time
import unittest

BUILD = os.environ.get("QVX_BUILD_DIR", os.path.join(os.path.dirname(__file__), "..", "..", "build"))
PROGRAM = os.path.join(BUILD, "qvx-installer")
PROBE = os.path.join(BUILD, "qvx_repaint_probe")  # reads the progress window off the X server
PACED_MEDIUM = os.path.join(BUILD, "qvx_paced_medium")  # a folder served as a slow medium
FAULTY_MEDIUM = os.path.join(BUILD, "qvx_faulty_medium")  # a folder served as a failing medium
ERROR_BOX = os.path.join(BUILD, "qvx_e2e_error_box")  # an error box with a given text
SCREEN_W, SCREEN_H = 1024, 768
ROW = 16  # item height of the folder list

# A busy Xvfb refuses a connection now and then when clients come and go
# quickly; a client refused that way is started again, a few times at most.
DISPLAY_ATTEMPTS = 5
REFUSED = ("could not connect to display", "can't open display", "cannot open display",
           "unable to open x server")


def refused_display(output):
    """Whether a client's output says the X server refused its connection."""
    text = (output.decode(errors="replace") if isinstance(output, bytes) else output).lower()
    return any(sign in text for sign in REFUSED)


def run_x_client(command, **kwargs):
    """subprocess.run with the output captured, again while the display
    refuses the connection."""
    for attempt in range(DISPLAY_ATTEMPTS):
        result = subprocess.run(command, capture_output=True, **kwargs)
        if result.returncode == 0 or not refused_display(result.stderr):
            return result
        time.sleep(0.1 * (attempt + 1))
    return result


class Screen:
    """One Xvfb server for a test case."""

    def __init__(self):
        # Xvfb picks a free display number itself and writes it to the pipe
        # once it accepts connections, so parallel tests never collide.
        read_end, write_end = os.pipe()
        self.proc = subprocess.Popen(
            ["Xvfb", "-displayfd", str(write_end), "-screen", "0", f"{SCREEN_W}x{SCREEN_H}x24",
             "-nolisten", "tcp", "-noreset"],
            stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL, pass_fds=(write_end,))
        os.close(write_end)
        with os.fdopen(read_end) as pipe:
            number = pipe.readline().strip()
        if not number:
            raise RuntimeError("Xvfb did not start")
        self.display = f":{number}"

    def env(self):
        env = dict(os.environ)
        env["DISPLAY"] = self.display
        env.pop("QT_QPA_PLATFORM", None)
        env.pop("WAYLAND_DISPLAY", None)
        return env

    def xdotool(self, *args, check=True):
        result = run_x_client(["xdotool", *args], env=self.env(), text=True)
        if check and result.returncode != 0:
            raise RuntimeError(f"xdotool {args} failed: {result.stderr}")
        return result.stdout.strip()

    def visible_windows(self):
        """Mapped windows with a name (the unnamed root window is left out)."""
        out = self.xdotool("search", "--onlyvisible", "--name", ".*", check=False)
        return [w for w in out.split() if w and self.window_name(w)]

    def window_name(self, window):
        return self.xdotool("getwindowname", window, check=False)

    def geometry(self, window):
        out = self.xdotool("getwindowgeometry", "--shell", window)
        values = dict(line.split("=", 1) for line in out.splitlines() if "=" in line)
        return int(values["X"]), int(values["Y"]), int(values["WIDTH"]), int(values["HEIGHT"])

    def wait_for_window(self, name, timeout=10.0, gone=False):
        deadline = time.time() + timeout
        while time.time() < deadline:
            found = [w for w in self.visible_windows() if self.window_name(w) == name]
            if gone and not found:
                return None
            if found and not gone:
                return found[0]
            time.sleep(0.05)
        raise AssertionError(f"window {name!r} {'still there' if gone else 'did not appear'}")

    def wait_for_title(self, pattern, timeout=10.0):
        """Polls quickly (one xdotool call a turn) for a visible window whose
        name matches the pattern; for moments that pass fast."""
        deadline = time.time() + timeout
        while time.time() < deadline:
            out = self.xdotool("search", "--onlyvisible", "--name", pattern, check=False)
            if out:
                return out.split()[0]
            time.sleep(0.005)
        raise AssertionError(f"no window matching {pattern!r}")

    def move(self, x, y):
        self.xdotool("mousemove", str(x), str(y))

    def click(self, x, y, button=1):
        self.xdotool("mousemove", str(x), str(y))
        time.sleep(0.05)
        self.xdotool("click", str(button))

    def key(self, *keys):
        self.xdotool("key", *keys)

    def type(self, text):
        self.xdotool("type", "--delay", "20", text)

    def grab(self):
        """The whole screen as an RGB image (width, height, bytes)."""
        data = run_x_client(["import", "-window", "root", "-depth", "8", "rgb:-"],
                            env=self.env(), check=True).stdout
        return Image(SCREEN_W, SCREEN_H, data)

    def save(self, path):
        run_x_client(["import", "-window", "root", path], env=self.env(), check=True)

    def close(self):
        self.proc.terminate()
        try:
            self.proc.wait(5)
        except subprocess.TimeoutExpired:
            self.proc.kill()


class Image:
    def __init__(self, width, height, data):
        self.width, self.height, self.data = width, height, data

    def pixel(self, x, y):
        i = (y * self.width + x) * 3
        return tuple(self.data[i:i + 3])

    def region(self, rect):
        """The pixels of a rectangle, row by row."""
        x, y, w, h = rect
        starts = (((y + row) * self.width + x) * 3 for row in range(h))
        return b"".join(self.data[start:start + w * 3] for start in starts)

    def count(self, rect, predicate):
        x0, y0, w, h = rect
        return sum(1 for y in range(y0, y0 + h) for x in range(x0, x0 + w) if predicate(self.pixel(x, y)))


def tree(folder):
    """Relative paths of every folder (with a trailing "/") and file below
    folder, sorted."""
    found = []
    for parent, folders, files in os.walk(folder):
        found += [os.path.relpath(os.path.join(parent, n), folder) + "/" for n in folders]
        found += [os.path.relpath(os.path.join(parent, n), folder) for n in files]
    return sorted(found)


def subfolder_row(start_folder, listed_folder, name):
    """The folder list's row of name, a sub-folder of the folder the program
    started in: the rows are /, each folder down to the start folder, then
    the start folder's sub-folders in order. start_folder is the start folder
    as the program sees it, listed_folder the same folder as seen here."""
    depth = len([part for part in start_folder.split("/") if part])
    subfolders = sorted(n for n in os.listdir(listed_folder) if os.path.isdir(os.path.join(listed_folder, n)))
    return depth + 1 + subfolders.index(name)


def can_mount_media():
    """Whether this process may mount a FUSE file system."""
    return os.access("/dev/fuse", os.R_OK | os.W_OK) and shutil.which("fusermount3") is not None


class PacedMedium:
    """The source folder served read-only at the mount point at the given
    MB/s (0: unpaced) by qvx_paced_medium (instruments/PacedMedium.cpp), with
    nothing of it in the page cache: mounted on construction, until unmount()."""

    def __init__(self, source, mount, mb_per_s, log=subprocess.DEVNULL, program=PACED_MEDIUM, rules=()):
        self.mount = mount
        self.proc = subprocess.Popen([program, source, mount, str(mb_per_s), *rules],
                                     stdout=log, stderr=log)
        deadline = time.time() + 10
        while not os.path.ismount(mount):
            if self.proc.poll() is not None or time.time() > deadline:
                self.unmount()
                raise AssertionError(f"{mount} was not mounted: exit {self.proc.poll()}")
            time.sleep(0.01)

    def unmount(self):
        """Unmounts (lazily when something still holds a file open there)
        and waits for the file system to end."""
        if self.proc.poll() is None:
            if subprocess.run(["fusermount3", "-u", self.mount], stderr=subprocess.DEVNULL).returncode:
                subprocess.run(["fusermount3", "-u", "-z", self.mount], stderr=subprocess.DEVNULL)
            self.proc.wait(30)


class FaultyMedium(PacedMedium):
    """A paced medium served by qvx_faulty_medium (instruments/FaultyMedium.cpp)
    that fails as its rules say ("eio:FILE:OFFSET", "gone:FILE:OFFSET")."""

    def __init__(self, source, mount, mb_per_s, rules, log=subprocess.DEVNULL):
        super().__init__(source, mount, mb_per_s, log, FAULTY_MEDIUM, rules)

    def gone(self):
        """Whether the file system's process has ended (a gone rule met)."""
        return self.proc.poll() is not None

    def unmount(self):
        """Unmounts, also a medium whose process is gone (lazily when
        something still holds a file open there), and waits for the process."""
        if subprocess.run(["fusermount3", "-u", self.mount], stderr=subprocess.DEVNULL).returncode:
            subprocess.run(["fusermount3", "-u", "-z", self.mount], stderr=subprocess.DEVNULL)
        self.proc.wait(30)


class ReleaseCase(unittest.TestCase):
    """A test case with its own X screen and a release folder holding a copy
    of the real program."""

    def setUp(self):
        self.screen = Screen()
        self.folder = tempfile.mkdtemp(prefix="qvx-e2e-")
        self.release = os.path.join(self.folder, "release")
        os.makedirs(self.release)
        shutil.copy(PROGRAM, self.release)
        self.proc = None

    def tearDown(self):
        if self.proc is not None and self.proc.poll() is None:
            self.proc.kill()
            self.proc.wait()
        self.screen.close()
        if os.environ.get("QVX_KEEP_E2E"):
            print("kept", self.folder)
        else:
            shutil.rmtree(self.folder, ignore_errors=True)

    def write(self, name, data):
        path = os.path.join(self.release, name)
        os.makedirs(os.path.dirname(path), exist_ok=True)
        with open(path, "wb") as f:
            f.write(data if isinstance(data, bytes) else data.encode())
        return path

    def start(self, user=None, **env):
        """Starts the program from the test folder (its current directory),
        with extra environment variables if given, as the given user id if
        given (the test folder is then opened to everyone)."""
        self.log = open(os.path.join(self.folder, "program.log"), "ab")
        if user is not None:
            for folder in (self.folder, self.release):
                os.chmod(folder, 0o755)
        try:
            self.main = self.launch(lambda: subprocess.Popen(
                [os.path.join(self.release, "qvx-installer")], cwd=self.folder,
                env={**self.screen.env(), **env}, stdout=self.log, stderr=self.log,
                user=user, group=user, extra_groups=[] if user is not None else None))
        except AssertionError:
            with open(os.path.join(self.folder, "program.log"), "rb") as f:
                raise AssertionError(f"main window did not appear; exit {self.proc.poll()}; "
                                     f"output {f.read()[-2000:]!r}")
        # Let the first paint land before anyone looks.
        time.sleep(0.3)
        self.origin = self.screen.geometry(self.main)[:2]
        return self.main

    def launch(self, start_program):
        """Starts the program (start_program() returns its process, writing to
        self.log) and waits for its main window; starts it again when it ended
        because the display refused its connection."""
        for attempt in range(DISPLAY_ATTEMPTS):
            offset = os.path.getsize(self.log.name)
            self.proc = start_program()
            deadline = time.time() + 10
            while self.proc.poll() is None and time.time() < deadline:
                found = self.screen.xdotool("search", "--onlyvisible", "--name",
                                            "^QVX-Installer v1\\.0$", check=False)
                if found:
                    return found.split()[0]
                time.sleep(0.05)
            with open(self.log.name, "rb") as f:
                f.seek(offset)
                refused = self.proc.poll() is not None and refused_display(f.read())
            if not refused or attempt + 1 == DISPLAY_ATTEMPTS:
                break
        raise AssertionError("main window did not appear")

    def probe(self, *args):
        """Starts the repaint probe (see instruments/RepaintProbe.cpp) and returns
        once it watches the screen."""
        probe = subprocess.Popen([PROBE, *args], env=self.screen.env(), stdout=subprocess.PIPE,
                                 text=True)
        self.addCleanup(probe.stdout.close)
        if probe.stdout.readline().strip() != "ready":
            raise AssertionError(f"repaint probe did not start: exit {probe.wait()}")
        return probe

    def at(self, x, y):
        """Screen position of a point of the main window's client area."""
        return self.origin[0] + x, self.origin[1] + y

    def wait_exit(self, timeout=10):
        return self.proc.wait(timeout)

    def quit_from_main_window_alone(self):
        """The main window is the only one left, and it still answers: Escape
        over it ends the program with exit code 0."""
        names = [self.screen.window_name(w) for w in self.screen.visible_windows()]
        self.assertEqual(names, ["QVX-Installer v1.0"])
        self.screen.move(*self.at(250, 200))
        self.screen.key("Escape")
        self.assertEqual(self.wait_exit(), 0)

    def assert_same_tree(self, expected, actual):
        """The same folders and files below both, each file with the same bytes."""
        self.assertEqual(tree(actual), tree(expected))
        for name in tree(expected):
            if not name.endswith("/"):
                with self.subTest(name=name):
                    self.assertTrue(filecmp.cmp(os.path.join(expected, name), os.path.join(actual, name),
                                                shallow=False))

    # Places of the secondary windows relative to the main window.
    def in_folder_selection(self, x, y):
        return self.at(145 + x, 93 + y)

    def lower(self, x, y):
        return self.at(145 + x, 153 + y)

    def open_row(self, row):
        self.screen.click(*self.in_folder_selection(60, 64 + row * ROW + 8))
        self.screen.xdotool("click", "--repeat", "2", "--delay", "60", "1")
        time.sleep(0.3)

    def choose_target(self):
        """install, then open "target" below the start folder (the process's
        current folder): rows are /, tmp, the test folder, then its
        sub-folders content, release, target."""
        self.screen.click(*self.at(160, 442))
        self.screen.wait_for_window("Select installation directory..")
        time.sleep(0.3)
        depth = len([p for p in self.folder.split("/") if p])
        self.open_row(depth + 3)

    def ok_then_abort_at_once(self):
        """Presses "ok" in the folder selection window, then "abort" as the
        progress window maps, and waits for the credits. The probe stops the
        program the moment the progress window is mapped; the press on
        "abort" then waits for it, before the run has gone any further. (A
        key would go to the window the program still counts as focused,
        which takes a moment to follow the pointer.)"""
        probe = self.probe("stop", str(self.proc.pid))
        self.screen.click(*self.in_folder_selection(38, 284))  # ok
        self.assertEqual(probe.wait(30), 0)
        try:
            self.screen.click(*self.lower(289, 91))  # abort
        finally:
            os.kill(self.proc.pid, signal.SIGCONT)
        self.screen.wait_for_window("Notify", timeout=30)

    def dismiss_error_box(self, picture):
        """Waits for the "Error" box, keeps a picture of it, and presses its
        OK button with Enter (keys go to the window under the pointer)."""
        box = self.screen.wait_for_window("Error")
        time.sleep(0.3)
        self.screen.save(os.path.join(self.folder, picture))
        bx, by, bw, bh = self.screen.geometry(box)
        self.screen.move(bx + bw // 2, by + bh // 2)
        self.screen.key("Return")
        self.screen.wait_for_window("Error", gone=True)

    def box_picture(self, box):
        """A message box's place and pixels, the pointer resting on its
        centre."""
        geometry = self.screen.geometry(box)
        self.screen.move(geometry[0] + geometry[2] // 2, geometry[1] + geometry[3] // 2)
        time.sleep(0.3)  # settled and painted
        return geometry, self.screen.grab().region(geometry)

    def reference_box(self, text, kind="Error"):
        """The place and pixels of the program's error box (kind "Warning":
        its warning dialog) with that text, as qvx_e2e_error_box shows it
        alone on this screen (with the program's own box code); dismissed
        again. No other box may be up."""
        option = ["--warning"] if kind == "Warning" else []
        for attempt in range(DISPLAY_ATTEMPTS):
            proc = subprocess.Popen([ERROR_BOX, *option, text], env=self.screen.env(),
                                    stdout=subprocess.DEVNULL, stderr=subprocess.PIPE)
            try:
                box = self.screen.wait_for_window(kind)
                break
            except AssertionError:
                proc.kill()
                errors = proc.communicate()[1]
                if not refused_display(errors) or attempt + 1 == DISPLAY_ATTEMPTS:
                    raise
        picture = self.box_picture(box)
        self.screen.key("Return")
        self.assertEqual(proc.wait(10), 0)
        proc.stderr.close()
        return picture

    def install_by_clicks(self, row):
        """The road of an installation from the main window: install, open the
        folder list's row, ok, then the credits' okie."""
        self.screen.click(*self.at(160, 442))
        self.screen.wait_for_window("Select installation directory..")
        time.sleep(0.3)
        self.open_row(row)
        self.screen.click(*self.in_folder_selection(38, 284))
        self.screen.wait_for_window("Notify", timeout=60)
        time.sleep(0.3)
        self.screen.save(os.path.join(self.folder, "credits.png"))
        self.screen.click(*self.lower(290, 91))
        self.screen.wait_for_window("Notify", gone=True)
