"""autorun.sh, which desktops run from a medium's root: GIO takes a release
folder for software, autorun.sh brings up the installer however it is
started (the desktop's way: /bin/sh with its absolute path, from the root,
no execute bit anywhere, as another user), and when install.sh refuses
without a terminal the sentence is shown in a window or a notification;
with a terminal nothing changes."""
import json
import os
import pty
import pwd
import re
import shutil
import subprocess
import tempfile
import time
import unittest

from bare_debian import chroot_command, root_fs
from harness import BUILD, ReleaseCase
from test_make_release import MAKE_RELEASE

DEMO = os.path.join(BUILD, "demo-release")
SYSTEM_PYTHON = "/usr/bin/python3"  # Debian's, which python3-gi serves
NOTIFICATION_SERVER = os.path.join(os.path.dirname(os.path.abspath(__file__)), "notification_server.py")
UNIX_SOFTWARE = "x-content/unix-software"
MAIN_TITLE = "QVX-Installer v1.0"
PLUGIN = "plugins/platforms/libqxcb.so"
GUARD = 120  # seconds; against hanging only


def gio_guess(folder):
    """What GIO guesses a mounted tree at folder holds, as a desktop asks
    when a medium is mounted."""
    code = ("import sys, gi; gi.require_version('Gio', '2.0'); from gi.repository import Gio; "
            "print(' '.join(Gio.content_type_guess_for_tree(Gio.File.new_for_path(sys.argv[1]))))")
    result = subprocess.run([SYSTEM_PYTHON, "-c", code, folder], capture_output=True, text=True, check=True)
    return result.stdout.split()


def copy_as_medium(source, target):
    """A copy of the release that every user can read and none can execute
    a file of (a FAT stick mounted with showexec)."""
    shutil.copytree(source, target, symlinks=True)
    for parent, folders, files in os.walk(target):
        os.chmod(parent, 0o755)
        for name in files:
            os.chmod(os.path.join(parent, name), 0o644)


def other_user():
    """A user the test does not run as, and a home of its own."""
    entry = pwd.getpwnam("nobody")
    home = tempfile.mkdtemp(prefix="qvx-home-")
    os.chown(home, entry.pw_uid, entry.pw_gid)
    return entry.pw_uid, entry.pw_gid, home


def tools_without(hidden):
    """A folder of links to every program of the system but the hidden
    ones, to stand for PATH on a desktop that lacks them."""
    folder = tempfile.mkdtemp(prefix="qvx-path-")
    for system in ("/usr/bin", "/usr/sbin"):
        for name in os.listdir(system):
            if name not in hidden and not os.path.lexists(os.path.join(folder, name)):
                os.symlink(os.path.join(system, name), os.path.join(folder, name))
    return folder


def relayed(root):
    """What install.sh of the release at root says when it refuses without a
    terminal, as autorun.sh passes it on: the "install.sh: " marks removed,
    the pointer to the loader's lines behind --details (a terminal command)
    left out."""
    result = subprocess.run(["sh", os.path.join(root, "install.sh")], cwd=root, stdin=subprocess.DEVNULL,
                            capture_output=True, text=True, timeout=GUARD)
    return "\n".join(line.removeprefix("install.sh: ") for line in result.stderr.splitlines()
                     if not re.match(r"install\.sh: the dynamic loader's own [0-9]+ lines:", line))


def markup_escaped(text):
    return text.replace("&", "&amp;").replace("<", "&lt;").replace(">", "&gt;")


def children(parent):
    """The processes whose parent is parent."""
    found = []
    for name in filter(str.isdigit, os.listdir("/proc")):
        try:
            with open(f"/proc/{name}/stat") as f:
                fields = f.read().rsplit(")", 1)[1].split()
        except OSError:  # ended meanwhile
            continue
        if int(fields[1]) == parent:
            found.append(int(name))
    return found


def command_line(pid):
    with open(f"/proc/{pid}/cmdline", "rb") as f:
        return f.read().decode().split("\0")[:-1]


def run_on_terminal(command, cwd, env):
    """Runs command with a terminal as its standard streams; (exit status,
    what the terminal showed)."""
    controller, terminal = pty.openpty()
    proc = subprocess.Popen(command, cwd=cwd, env=env, stdin=terminal, stdout=terminal, stderr=terminal)
    os.close(terminal)
    shown = b""
    while True:
        try:
            chunk = os.read(controller, 4096)
        except OSError:  # the terminal's other side is closed
            break
        if not chunk:
            break
        shown += chunk
    os.close(controller)
    return proc.wait(GUARD), shown


class Autorun(ReleaseCase):
    made = None  # a release made by make-release, shared by the tests

    @classmethod
    def setUpClass(cls):
        cls.workshop = tempfile.mkdtemp(prefix="qvx-autorun-")
        source = os.path.join(cls.workshop, "source")
        os.makedirs(os.path.join(source, "docs"))
        with open(os.path.join(source, "docs", "read me.txt"), "wb") as f:
            f.write(b"read me\n" * 50)
        cls.made = os.path.join(cls.workshop, "made")
        result = subprocess.run([MAKE_RELEASE, source, cls.made, "--title", "Autorun Test"], capture_output=True,
                                text=True, env={**os.environ, "QVX_BUILD_DIR": BUILD, "TMPDIR": cls.workshop})
        if result.returncode != 0:
            raise AssertionError(f"make-release failed: {result.stderr}{result.stdout[-2000:]}")

    @classmethod
    def tearDownClass(cls):
        shutil.rmtree(cls.workshop, ignore_errors=True)

    def setUp(self):
        super().setUp()
        os.chmod(self.folder, 0o755)
        self.log = open(os.path.join(self.folder, "autorun.log"), "ab")
        self.addCleanup(self.log.close)

    def medium(self, release, name="medium"):
        root = os.path.join(self.folder, name)
        copy_as_medium(release, root)
        return root

    def start_autorun(self, command, cwd, **options):
        """Starts autorun.sh without a terminal (its standard output and
        error go to a log, as in a desktop session) and waits for the main
        window."""
        env = {**self.screen.env(), **options.pop("env", {})}
        return self.launch(lambda: subprocess.Popen(command, cwd=cwd, env=env, stdin=subprocess.DEVNULL,
                                                    stdout=self.log, stderr=self.log, **options))

    def quit_and_wait(self, main):
        self.screen.move(*[a + 250 for a in self.screen.geometry(main)[:2]])
        self.screen.key("Escape")
        self.assertEqual(self.proc.wait(GUARD), 0)

    def test_gio_takes_a_release_folder_for_software(self):
        # (case, folder, whether GIO takes it for software)
        cases = [
            ("the demo release", DEMO, True),
            ("a made release", self.made, True),
            ("a copy without execute bits", self.medium(self.made), True),
            ("a made release without autorun.sh", self.medium(self.made, "bare"), False),
        ]
        os.unlink(os.path.join(self.folder, "bare", "autorun.sh"))
        for name, folder, software in cases:
            with self.subTest(case=name):
                self.assertEqual(UNIX_SOFTWARE in gio_guess(folder), software, gio_guess(folder))

    def test_started_the_desktops_way_as_another_user_it_brings_up_the_main_window(self):
        if os.geteuid() != 0:
            self.skipTest("starting it as another user needs root")
        uid, gid, home = other_user()
        self.addCleanup(shutil.rmtree, home, ignore_errors=True)
        for name, release in [("the demo release", DEMO), ("a made release", self.made)]:
            with self.subTest(release=name):
                root = self.medium(release, name.replace(" ", "-"))
                main = self.start_autorun(["/bin/sh", os.path.join(root, "autorun.sh")], root,
                                          user=uid, group=gid, extra_groups=[], env={"HOME": home})
                program = int(self.screen.xdotool("getwindowpid", main))
                self.assertEqual(os.stat(f"/proc/{program}").st_uid, uid)
                self.assertEqual(os.readlink(f"/proc/{program}/cwd"), root)
                time.sleep(0.3)
                self.screen.save(os.path.join(self.folder, f"{name.replace(' ', '-')}.png"))
                self.quit_and_wait(main)

    def test_started_from_anywhere_it_finds_install_sh_beside_it(self):
        root = self.medium(DEMO)
        links = os.path.join(self.folder, "links")
        os.makedirs(links)
        os.symlink(os.path.join(root, "autorun.sh"), os.path.join(links, "autorun.sh"))
        # (case, command, working folder)
        cases = [
            ("sh autorun.sh in its folder", ["sh", "autorun.sh"], root),
            ("from another folder", ["sh", os.path.join(root, "autorun.sh")], "/"),
            ("through a link elsewhere", ["sh", "links/autorun.sh"], self.folder),
            ("with dash, the system's sh", ["dash", os.path.join(root, "autorun.sh")], links),
        ]
        for name, command, cwd in cases:
            with self.subTest(case=name):
                self.quit_and_wait(self.start_autorun(command, cwd))

    def refusing_media(self):
        """Copies of the demo release that install.sh refuses to start, named
        with characters that markup would take for its own: (case, the
        copy, the sentence install.sh says)."""
        missing = self.medium(DEMO, "R&D <plugin>")
        os.unlink(os.path.join(missing, "runtime", PLUGIN))
        # A damaged library: the loader's own line follows the sentence.
        damaged = self.medium(DEMO, "R&D <damaged>")
        with open(os.path.join(damaged, "runtime", "lib", "libQt6Gui.so.6"), "r+b") as f:
            f.write(b"garbage!")
        media = [
            ("a file of runtime/ missing", missing, f"the release's folder {os.path.realpath(missing)}/runtime/ "
                                                    f"is incomplete: {PLUGIN} is missing (the release folder must "
                                                    "be copied whole)."),
            ("a file of runtime/ damaged", damaged, f"the release's folder {os.path.realpath(damaged)}/runtime/ "
                                                    "is incomplete: lib/libQt6Gui.so.6 is damaged (the release "
                                                    "folder must be copied whole)."),
        ]
        for _, root, sentence in media:
            self.assertEqual(relayed(root).splitlines()[0], sentence)
        self.assertIn("libQt6Gui.so.6: invalid ELF header", relayed(damaged).splitlines()[-1])
        return media

    def assert_refused(self, status, errors, sentence):
        """install.sh refused, and its lines still reached the log."""
        self.assertEqual(status, 127, errors)
        said = [line for line in errors.splitlines() if line.startswith("install.sh: ")]
        self.assertEqual(said[:1], ["install.sh: " + sentence], errors)

    def shown_in_a_dialog(self, root, path, picture):
        """Starts autorun.sh without a terminal, waits for the window that
        shows the refusal, keeps a picture of it and closes it with Enter;
        (exit status, the showing program's command line, the log)."""
        errors = os.path.join(self.folder, picture + ".log")
        with open(errors, "wb") as log:
            proc = subprocess.Popen(["/bin/sh", os.path.join(root, "autorun.sh")], cwd=root,
                                    env={**self.screen.env(), "PATH": path}, stdin=subprocess.DEVNULL,
                                    stdout=log, stderr=log)
            try:
                window = self.screen.wait_for_window("QVX-Installer", timeout=GUARD)
                time.sleep(0.5)
                self.screen.save(os.path.join(self.folder, picture + ".png"))
                shown_by = [command_line(pid) for pid in children(proc.pid)]
                # Nothing went on meanwhile: the window waits to be read.
                self.assertIsNone(proc.poll())
                x, y, width, height = self.screen.geometry(window)
                self.screen.move(x + width // 2, y + height // 2)
                self.screen.key("Return")
                status = proc.wait(GUARD)
            finally:
                if proc.poll() is None:
                    proc.kill()
                    proc.wait()
        with open(errors) as f:
            return status, shown_by, f.read()

    def test_without_a_terminal_a_refusal_is_shown_in_a_dialog(self):
        without_dialogs = tools_without({"zenity", "gdbus"})
        self.addCleanup(shutil.rmtree, without_dialogs)
        # (the program expected to show it, PATH, the text it shows from its
        # arguments, the form in which texts are compared)
        means = [
            ("zenity", os.environ["PATH"],
             lambda arguments: next(a[len("--text="):] for a in arguments if a.startswith("--text=")),
             lambda text: text),
            # xmessage, without zenity and gdbus, with lines broken where it
            # shows them: compared without line breaks
            ("xmessage", without_dialogs, lambda arguments: arguments[-1], lambda text: text.replace("\n", "")),
        ]
        for number, (refusal, root, sentence) in enumerate(self.refusing_media()):
            for shown_by, path, text_of, form in means:
                with self.subTest(refusal=refusal, shown_by=shown_by):
                    status, shower, errors = self.shown_in_a_dialog(root, path, f"{shown_by}-{number}")
                    self.assert_refused(status, errors, sentence)
                    self.assertEqual([os.path.basename(line[0]) for line in shower], [shown_by], shower)
                    self.assertEqual(form(text_of(shower[0])), form(relayed(root)))

    def test_without_a_terminal_and_zenity_a_refusal_is_a_notification(self):
        path = tools_without({"zenity"})
        self.addCleanup(shutil.rmtree, path)
        for number, (refusal, root, sentence) in enumerate(self.refusing_media()):
            with self.subTest(refusal=refusal):
                record = os.path.join(self.folder, f"notifications-{number}.json")
                result = subprocess.run(["dbus-run-session", "--", SYSTEM_PYTHON, NOTIFICATION_SERVER, record,
                                         "/bin/sh", os.path.join(root, "autorun.sh")],
                                        cwd=root, env={**self.screen.env(), "PATH": path}, stdin=subprocess.DEVNULL,
                                        capture_output=True, text=True, timeout=GUARD)
                self.assert_refused(result.returncode, result.stderr, sentence)
                with open(record) as f:
                    notes = [json.loads(line) for line in f]
                self.assertEqual(len(notes), 1, notes)
                self.assertEqual((notes[0]["app"], notes[0]["summary"], notes[0]["urgency"]),
                                 ("QVX-Installer", "QVX-Installer cannot start", 2))
                # The body is markup: the text's own characters escaped.
                self.assertEqual(notes[0]["body"], markup_escaped(relayed(root)))

    def test_on_debian_11_the_sentence_alone_is_shown(self):
        """install.sh's real refusal on an older system, through autorun.sh
        without a terminal: the dozens of loader lines stay behind the
        pointer to --details, which is left out, so the window shows the
        sentence alone. The root (a minimal Debian 11 with the desktop
        libraries) has no dialog program: a recorder named zenity stands in
        and keeps the arguments it is given."""
        if os.geteuid() != 0:
            self.skipTest("entering a root file system needs root")
        root = root_fs("bullseye")
        inside = tempfile.mkdtemp(prefix="qvx-autorun-", dir=os.path.join(root, "tmp"))
        self.addCleanup(shutil.rmtree, inside, ignore_errors=True)
        copy_as_medium(DEMO, os.path.join(inside, "medium"))
        os.makedirs(os.path.join(inside, "bin"))
        recorder = os.path.join(inside, "bin", "zenity")
        with open(recorder, "w") as f:
            f.write('#!/bin/sh\nprintf "%s\\n" "$@" > "${0%/bin/zenity}/shown"\n')
        os.chmod(recorder, 0o755)
        medium, tools = ("/" + os.path.relpath(os.path.join(inside, name), root) for name in ("medium", "bin"))
        result = subprocess.run(chroot_command(root, ["/bin/sh", medium + "/autorun.sh"], cwd=medium),
                                capture_output=True, text=True, timeout=GUARD, stdin=subprocess.DEVNULL,
                                env={"PATH": f"{tools}:/usr/sbin:/usr/bin:/sbin:/bin"})
        errors = result.stderr.splitlines()
        self.assertEqual(result.returncode, 127, result.stderr)
        self.assertRegex(errors[0], r"^install\.sh: this system's GNU C library is version 2\.31, older than ")
        self.assertRegex(errors[1], r"^install\.sh: the dynamic loader's own [0-9]+ lines:  sh .* --details$")
        with open(os.path.join(inside, "shown")) as f:
            self.assertEqual(f.read().splitlines(), ["--error", "--no-markup", "--title=QVX-Installer",
                                                     "--text=" + errors[0].removeprefix("install.sh: ")])

    def test_with_a_terminal_nothing_changes(self):
        for refusal, root, sentence in self.refusing_media():
            with self.subTest(refusal=refusal):
                # The display is there, but no window may come up.
                through_autorun = run_on_terminal(["sh", os.path.join(root, "autorun.sh")], "/", self.screen.env())
                directly = run_on_terminal(["sh", os.path.join(root, "install.sh")], "/", self.screen.env())
                self.assertEqual(through_autorun, directly)
                self.assertEqual(through_autorun[0], 127)
                self.assertIn(sentence.encode(), through_autorun[1])
                self.assertEqual(self.screen.visible_windows(), [])


if __name__ == "__main__":
    unittest.main()
