"""The portable demo release on a machine that has only what every Linux
desktop has: started with chroot inside a bare Debian root (no Qt, no UnRAR
library, no Liberation fonts) on this machine's X screen, it looks exactly as
it does here and installs its archive through real clicks. Started from a
medium whose files are not executable, with "sh install.sh" from another
folder, or through links placed elsewhere, it looks and installs the same."""
import os
import shutil
import subprocess
import tempfile
import time

from bare_debian import chroot_command, require_root, root_fs
from harness import BUILD, ReleaseCase, Screen, subfolder_row

require_root()

DEMO = os.path.join(BUILD, "demo-release")
TITLE = "QVX-Installer v1.0"
X11_SOCKETS = "/tmp/.X11-unix"
# The title strip of the main window, inside its frame (client coordinates).
TITLE_TEXT = (114, 6, 380, 24)


def remove_execute_bits(folder):
    """What a FAT stick mounted with showexec shows: no file executable
    (folders can still be entered)."""
    for parent, _, files in os.walk(folder):
        for name in files:
            path = os.path.join(parent, name)
            os.chmod(path, os.stat(path).st_mode & ~0o111)


class PortableRelease(ReleaseCase):
    def setUp(self):
        self.root = root_fs("bare")
        self.screen = Screen()
        # The release and the target live inside the root; self.folder is
        # the host's view, self.inside the program's.
        self.folder = tempfile.mkdtemp(prefix="qvx-e2e-", dir=os.path.join(self.root, "tmp"))
        self.inside = "/" + os.path.relpath(self.folder, self.root)
        self.release = os.path.join(self.folder, "release")
        shutil.copytree(DEMO, self.release, symlinks=True)
        self.target = os.path.join(self.folder, "target")
        os.makedirs(self.target)
        os.makedirs(self.root + X11_SOCKETS, exist_ok=True)
        self.proc = None

    def tearDown(self):
        super().tearDown()
        if hasattr(self, "log"):
            self.log.close()

    def start_inside(self, command=None, cwd=None):
        """Starts the release inside the root: its program by default, from
        the test folder."""
        if hasattr(self, "log"):
            self.log.close()
        command = command or [os.path.join(self.inside, "release", "qvx-installer")]
        self.cwd = cwd or self.inside
        chroot = chroot_command(self.root, command, cwd=self.cwd, binds=[(X11_SOCKETS, X11_SOCKETS)])
        self.log = open(os.path.join(self.folder, "program.log"), "ab")
        self.proc = subprocess.Popen(chroot, env={"DISPLAY": self.screen.display, "PATH": "/usr/sbin:/usr/bin:/sbin:/bin"},
                                     stdout=self.log, stderr=self.log)
        self.main = self.screen.wait_for_window(TITLE, timeout=30)
        time.sleep(0.3)
        self.origin = self.screen.geometry(self.main)[:2]

    def main_window_pixels(self):
        x, y, w, h = self.screen.geometry(self.main)
        shot = self.screen.grab()
        return (w, h), [shot.data[(row * shot.width + x) * 3:(row * shot.width + x + w) * 3]
                        for row in range(y, y + h)]

    def quit(self):
        self.screen.move(*self.at(250, 200))
        self.screen.key("Escape")
        self.assertEqual(self.wait_exit(), 0)
        self.screen.wait_for_window(TITLE, gone=True)

    def install_into_target(self):
        """Installs into "target", a sub-folder of the folder the program
        started in."""
        self.install_by_clicks(subfolder_row(self.cwd, self.root + self.cwd, "target"))

    def archive_contents(self):
        expected = os.path.join(self.folder, "expected")
        os.makedirs(expected)
        subprocess.run(["unrar", "x", "-idq", "-y", os.path.join(self.release, "data.part1.rar"), expected + "/"],
                       check=True)
        return expected

    def assert_same_pixels(self, here, there):
        self.assertEqual(here[0], there[0])
        differing = sum(a != b for a, b in zip(here[1], there[1]))
        self.assertEqual(differing, 0, f"{differing} rows of the main window differ")

    def test_looks_the_same_and_installs_on_a_bare_machine(self):
        self.start()
        here = self.main_window_pixels()
        self.quit()

        self.start_inside()
        self.screen.save(os.path.join(self.folder, "main-inside.png"))
        self.assert_same_pixels(here, self.main_window_pixels())

        self.install_into_target()
        self.quit()
        self.assert_same_tree(self.archive_contents(), self.target)

    def test_starts_from_a_medium_without_execute_permission(self):
        """Each way in starts from another folder ("elsewhere", which holds
        the target); links live in a folder of their own."""
        release = os.path.join(self.inside, "release")
        links = os.path.join(self.folder, "links")
        os.makedirs(links)
        os.symlink(os.path.join(release, "install.sh"), os.path.join(links, "install.sh"))
        os.symlink(os.path.join(release, "qvx-installer"), os.path.join(links, "qvx-installer"))
        elsewhere = os.path.join(self.inside, "elsewhere")
        # (way, command, whether the program keeps its execute bits)
        ways = [
            ("sh install.sh, program executable", ["sh", os.path.join(release, "install.sh")], True),
            ("sh install.sh", ["sh", os.path.join(release, "install.sh")], False),
            ("sh on a link to install.sh", ["sh", os.path.join(self.inside, "links", "install.sh")], False),
            ("/bin/sh autorun.sh, as a desktop starts it", ["/bin/sh", os.path.join(release, "autorun.sh")], False),
            ("a link to the program, run directly", [os.path.join(self.inside, "links", "qvx-installer")],
             True),
        ]

        # The normal start, inside the root too, is what each way must show.
        self.start_inside()
        normal = self.main_window_pixels()
        x, y, w, h = TITLE_TEXT
        shot = self.screen.grab()
        self.assertGreater(shot.count((self.origin[0] + x, self.origin[1] + y, w, h),
                                      lambda p: max(p) < 80), 100, "no title text in the normal start")
        self.quit()
        expected = self.archive_contents()

        for turn, (name, command, executable) in enumerate(ways):
            with self.subTest(way=name):
                remove_execute_bits(self.release)
                if executable:
                    os.chmod(os.path.join(self.release, "qvx-installer"), 0o755)
                shutil.rmtree(self.root + elsewhere, ignore_errors=True)
                os.makedirs(self.root + elsewhere + "/target")
                self.start_inside(command, cwd=elsewhere)
                self.screen.save(os.path.join(self.folder, f"main-way{turn}.png"))
                self.assert_same_pixels(normal, self.main_window_pixels())
                self.install_into_target()
                self.quit()
                self.assert_same_tree(expected, self.root + elsewhere + "/target")


if __name__ == "__main__":
    import unittest

    unittest.main()
