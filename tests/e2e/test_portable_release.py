"""The portable demo release on a machine that has only what every Linux
desktop has: started with chroot inside a bare Debian root (no Qt, no UnRAR
library, no Liberation fonts) on this machine's X screen, it looks exactly as
it does here and installs its archive through real clicks."""
import filecmp
import os
import shutil
import subprocess
import tempfile
import time

import test_install_road as road
from bare_debian import chroot_command, require_root, root_fs
from harness import BUILD, ReleaseCase, Screen

require_root()

DEMO = os.path.join(BUILD, "demo-release")
TITLE = "QVX-Installer v1.0"
X11_SOCKETS = "/tmp/.X11-unix"


def tree(folder):
    """Relative paths of every folder and file below folder."""
    found = []
    for parent, folders, files in os.walk(folder):
        found += [os.path.relpath(os.path.join(parent, n), folder) + "/" for n in folders]
        found += [os.path.relpath(os.path.join(parent, n), folder) for n in files]
    return sorted(found)


class PortableRelease(ReleaseCase):
    in_folder_selection = road.InstallRoad.in_folder_selection
    lower = road.InstallRoad.lower
    open_row = road.InstallRoad.open_row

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

    def start_inside(self):
        self.log.close()
        program = os.path.join(self.inside, "release", "qvx-installer")
        command = chroot_command(self.root, [program], cwd=self.inside, binds=[(X11_SOCKETS, X11_SOCKETS)])
        self.log = open(os.path.join(self.folder, "program.log"), "ab")
        self.proc = subprocess.Popen(command, env={"DISPLAY": self.screen.display, "PATH": "/usr/sbin:/usr/bin:/sbin:/bin"},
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
        """install, open "target" (rows: /, tmp, the test folder, then its
        sub-folders release and target), ok, then the credits' okie."""
        self.screen.click(*self.at(160, 442))
        self.screen.wait_for_window("Select installation directory..")
        time.sleep(0.3)
        self.open_row(len([p for p in self.inside.split("/") if p]) + 2)
        self.screen.click(*self.in_folder_selection(38, 284))
        self.screen.wait_for_window("Notify", timeout=60)
        time.sleep(0.3)
        self.screen.save(os.path.join(self.folder, "credits.png"))
        self.screen.click(*self.lower(290, 91))
        self.screen.wait_for_window("Notify", gone=True)

    def archive_contents(self):
        expected = os.path.join(self.folder, "expected")
        os.makedirs(expected)
        subprocess.run(["unrar", "x", "-idq", "-y", os.path.join(self.release, "data.part1.rar"), expected + "/"],
                       check=True)
        return expected

    def test_looks_the_same_and_installs_on_a_bare_machine(self):
        self.start()
        here = self.main_window_pixels()
        self.quit()

        self.start_inside()
        self.screen.save(os.path.join(self.folder, "main-inside.png"))
        there = self.main_window_pixels()
        self.assertEqual(here[0], there[0])
        differing = sum(a != b for a, b in zip(here[1], there[1]))
        self.assertEqual(differing, 0, f"{differing} rows of the main window differ")

        self.install_into_target()
        self.quit()
        expected = self.archive_contents()
        self.assertEqual(tree(self.target), tree(expected))
        for name in tree(expected):
            if not name.endswith("/"):
                with self.subTest(name=name):
                    self.assertTrue(filecmp.cmp(os.path.join(expected, name), os.path.join(self.target, name),
                                                shallow=False))


if __name__ == "__main__":
    import unittest

    unittest.main()
