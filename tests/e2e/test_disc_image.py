"""make-release --iso: the disc image, mounted with FUSE (fuseiso), holds the
release byte for byte with its modes; the program starts directly from it
and installs byte-identical; the desktop's own helper offers to run it and
brings up the installer; its label follows the title by the README's rule;
and what cannot be written is refused in one line, with nothing left."""
import os
import secrets
import shutil
import stat
import subprocess
import sys
import tempfile
import time
import unittest

from harness import BUILD, ReleaseCase, can_mount_media, subfolder_row
from test_autorun import UNIX_SOFTWARE, gio_guess
from test_make_release import MAKE_RELEASE, ROOT, listing, make_source

sys.path.insert(0, os.path.join(ROOT, "release"))
from steps.disc_image import volume_label  # noqa: E402  the label rule make-release applies

TITLE = "Größe & Co: Disc"
LABEL = "GROSSE_CO_DISC"
MAIN_TITLE = "QVX-Installer v1.0"
AUTORUN_HELPER = "/usr/bin/nautilus-autorun-software"
PROMPT = "contains software intended to be automatically started"
VOLUME_ID = (16 * 2048 + 40, 32)  # offset and length of the label in the primary volume descriptor
GUARD = 120  # seconds; against hanging only


def entries(folder):
    """Relative path -> (kind, mode bits, link target or the file's bytes)."""
    found = {}
    for parent, folders, files in os.walk(folder):
        for name in folders + files:
            path = os.path.join(parent, name)
            info = os.lstat(path)
            if stat.S_ISLNK(info.st_mode):
                content = os.readlink(path)
            elif stat.S_ISREG(info.st_mode):
                with open(path, "rb") as f:
                    content = f.read()
            else:
                content = None
            found[os.path.relpath(path, folder)] = (stat.S_IFMT(info.st_mode), stat.S_IMODE(info.st_mode), content)
    return found


def image_label(image):
    offset, length = VOLUME_ID
    with open(image, "rb") as f:
        f.seek(offset)
        return f.read(length).decode("ascii").rstrip(" ")


class DiscImage(ReleaseCase):
    @classmethod
    def setUpClass(cls):
        cls.workshop = tempfile.mkdtemp(prefix="qvx-disc-")
        os.chmod(cls.workshop, 0o755)
        cls.source = os.path.join(cls.workshop, "source")
        make_source(cls.source)
        cls.made = os.path.join(cls.workshop, "made")
        cls.image = os.path.join(cls.workshop, "made.iso")
        cls.result = subprocess.run([MAKE_RELEASE, cls.source, cls.made, "--title", TITLE, "--volume-size", "200k",
                                     "--iso", cls.image], capture_output=True, text=True,
                                    env={**os.environ, "QVX_BUILD_DIR": BUILD, "TMPDIR": cls.workshop})

    @classmethod
    def tearDownClass(cls):
        shutil.rmtree(cls.workshop, ignore_errors=True)

    def setUp(self):
        if not can_mount_media() or shutil.which("fuseiso") is None:
            self.skipTest("mounting the image needs /dev/fuse and fuseiso")
        self.assertEqual(self.result.returncode, 0, self.result.stderr + self.result.stdout[-3000:])
        super().setUp()
        self.mounts = []

    def tearDown(self):
        if self.proc is not None and self.proc.poll() is None:
            self.proc.kill()
            self.proc.wait()
        for mount in reversed(self.mounts):
            subprocess.run(["fusermount", "-u", "-z", mount], stderr=subprocess.DEVNULL)
            os.rmdir(mount)
        super().tearDown()
        if hasattr(self, "log"):
            self.log.close()

    def mount(self, mount):
        """The image mounted with fuseiso at mount (made, and removed after
        the test)."""
        os.makedirs(mount)
        self.mounts.append(mount)
        subprocess.run(["fuseiso", self.image, mount], check=True, timeout=GUARD)
        deadline = time.monotonic() + GUARD
        while not os.path.ismount(mount):
            self.assertLess(time.monotonic(), deadline, f"{mount} was not mounted")
            time.sleep(0.05)
        return mount

    def test_done_line_names_the_image_and_its_label(self):
        done = self.result.stdout.splitlines()[-1]
        self.assertTrue(done.startswith("make-release: done: "), done)
        self.assertIn(f"the disc image {self.image} (label {LABEL})", done)
        self.assertEqual(image_label(self.image), LABEL)

    def test_mounted_image_holds_the_release_byte_for_byte(self):
        disc = self.mount(os.path.join(self.folder, "disc"))
        on_disc, in_folder = entries(disc), entries(self.made)
        self.assertEqual(sorted(on_disc), sorted(in_folder))
        for name in sorted(in_folder):
            with self.subTest(name=name):
                self.assertEqual(on_disc[name], in_folder[name])
        for name in ("qvx-installer", "install.sh", "autorun.sh"):
            self.assertEqual(on_disc[name][1], 0o755, name)
        self.assertIn(UNIX_SOFTWARE, gio_guess(disc))

    def test_program_starts_directly_from_the_image_and_installs_byte_identical(self):
        self.release = self.mount(os.path.join(self.folder, "disc"))
        target = os.path.join(self.folder, "target")
        os.makedirs(target)
        self.start()  # disc/qvx-installer itself, executable through Rock Ridge
        with open(f"/proc/{self.proc.pid}/cmdline", "rb") as f:
            self.assertEqual(f.read().split(b"\0")[0].decode(), os.path.join(self.release, "qvx-installer"))
        self.install_by_clicks(subfolder_row(self.folder, self.folder, "target"))
        self.screen.move(*self.at(250, 200))
        self.screen.key("Escape")
        self.assertEqual(self.wait_exit(), 0)
        self.assert_same_tree(self.source, target)

    def test_the_desktops_helper_offers_to_run_it_and_run_brings_up_the_installer(self):
        if not os.path.exists(AUTORUN_HELPER) or shutil.which("dbus-run-session") is None:
            self.skipTest("the desktop's autorun helper (nautilus) is not installed")
        if not os.access("/media", os.W_OK):
            self.skipTest("mounting below /media, as a desktop does, needs root")
        # Below /media, as a desktop mounts media; a name of its own per run.
        name = f"{LABEL}_{secrets.token_hex(3).upper()}"
        disc = self.mount(os.path.join("/media", name))
        # GTK's own renderer, without GL (Xvfb has none to speak of)
        env = {**self.screen.env(), "GSK_RENDERER": "cairo", "NO_AT_BRIDGE": "1"}
        with open(os.path.join(self.folder, "helper.log"), "wb") as log:
            self.proc = subprocess.Popen(["dbus-run-session", "--", AUTORUN_HELPER, "file://" + disc], env=env,
                                         stdin=subprocess.DEVNULL, stdout=log, stderr=log, cwd=self.folder)
        prompt = self.screen.wait_for_title(PROMPT, timeout=GUARD)
        self.assertEqual(self.screen.window_name(prompt),
                         f"“{name}” {PROMPT}. Would you like to run it?")
        time.sleep(0.5)
        self.screen.save(os.path.join(self.folder, "prompt.png"))
        x, y, width, height = self.screen.geometry(prompt)
        self.screen.click(x + width * 3 // 4, y + height - 28)  # "Run", right of "Cancel"
        main = self.screen.wait_for_window(MAIN_TITLE, timeout=GUARD)
        program = int(self.screen.xdotool("getwindowpid", main))
        self.assertEqual(os.readlink(f"/proc/{program}/cwd"), disc)
        time.sleep(0.3)
        self.screen.save(os.path.join(self.folder, "main.png"))
        mx, my = self.screen.geometry(main)[:2]
        self.screen.move(mx + 250, my + 200)
        self.screen.key("Escape")
        # The helper runs autorun.sh in its own place; the session ends with it.
        self.assertEqual(self.proc.wait(GUARD), 0)


class Labels(unittest.TestCase):
    def test_label_rules(self):
        # (title, output folder's name, label)
        cases = [
            (TITLE, "made", LABEL),
            ("My Game & Co", "x", "MY_GAME_CO"),
            ("Ça va? Élan 1.0", "x", "CA_VA_ELAN_1_0"),
            ("  __space__ and __under__  ", "x", "SPACE_AND_UNDER"),
            ("A" * 31 + " B", "x", "A" * 31),  # cut to 32, no "_" left at the end
            ("B" * 40, "x", "B" * 32),
            ("日本語", "my release-2", "MY_RELEASE_2"),  # nothing of the title fits: the folder's name
            (None, "Spiele", "SPIELE"),
            ("日本語", "日本", "RELEASE"),
        ]
        for title, folder, label in cases:
            with self.subTest(title=title, folder=folder):
                made = volume_label(title, folder)
                self.assertEqual(made, label)
                self.assertLessEqual(len(made), 32)
                self.assertTrue(set(made) <= set("ABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789_"), made)


class Refusals(unittest.TestCase):
    def setUp(self):
        self.folder = tempfile.mkdtemp(prefix="qvx-disc-refused-")
        self.addCleanup(shutil.rmtree, self.folder, ignore_errors=True)
        self.source = os.path.join(self.folder, "source")
        os.makedirs(self.source)
        with open(os.path.join(self.source, "a.txt"), "wb") as f:
            f.write(b"a\n" * 100)
        self.output = os.path.join(self.folder, "release")
        os.makedirs(self.output)

    def small_file_system(self, name, options):
        path = os.path.join(self.folder, name)
        os.makedirs(path)
        subprocess.run(["mount", "-t", "tmpfs", "-o", options, "tmpfs", path], check=True)
        self.addCleanup(subprocess.run, ["umount", "--lazy", path], check=False)
        return path

    def test_refusals_are_one_line_each_and_leave_nothing(self):
        existing = os.path.join(self.folder, "old.iso")
        with open(existing, "wb") as f:
            f.write(b"an older image")
        os.makedirs(os.path.join(self.folder, "a folder.iso"))
        # (case, --iso, further options, what the line says)
        cases = [
            ("inside the output folder", os.path.join(self.output, "disc.iso"), [], "lies inside the output folder"),
            ("inside a new output folder's", os.path.join(self.folder, "new", "disc.iso"), ["new"],
             "lies inside the output folder"),
            ("an existing file", existing, [], "exists already"),
            ("an existing folder", os.path.join(self.folder, "a folder.iso"), [], "exists already"),
            ("in a folder that is not there", os.path.join(self.folder, "gone", "disc.iso"), [], "does not exist"),
            ("the preview's name", os.path.join(self.folder, "same.png"),
             ["--preview", os.path.join(self.folder, "same.png")], "--iso and --preview name the same file"),
        ]
        if os.geteuid() == 0:
            small = self.small_file_system("small", "size=1m")
            read_only = self.small_file_system("read-only", "size=1m,ro")
            cases += [
                ("no room", os.path.join(small, "disc.iso"), [],
                 f"the disc image {os.path.join(small, 'disc.iso')} needs "),
                ("a read-only file system", os.path.join(read_only, "disc.iso"), [],
                 f"cannot write the disc image into {read_only}: the file system is read-only"),
            ]
        for name, image, options, said in cases:
            with self.subTest(case=name):
                output = self.output
                if options[:1] == ["new"]:
                    output, options = os.path.join(self.folder, "new"), options[1:]
                before = listing(self.folder)
                result = subprocess.run([MAKE_RELEASE, self.source, output, "--iso", image, *options],
                                        capture_output=True, text=True, stdin=subprocess.DEVNULL,
                                        env={**os.environ, "QVX_BUILD_DIR": BUILD, "TMPDIR": self.folder})
                self.assertEqual(result.returncode, 1, result.stderr)
                lines = result.stderr.splitlines()
                self.assertEqual(len(lines), 1, result.stderr)
                self.assertTrue(lines[0].startswith("make-release: "), lines[0])
                self.assertIn(said, lines[0])
                self.assertEqual(listing(self.folder), before)
                self.assertNotIn("[2/4]", result.stdout)  # said before anything was packed


if __name__ == "__main__":
    unittest.main()
