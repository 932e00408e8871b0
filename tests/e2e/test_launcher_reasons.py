"""install.sh on systems where the portable demo release cannot start says
why in its first line, and the program never runs: a Debian 11 with the
desktop libraries (an older C library), a bare Debian 12 that lacks one
display library (one the program loads, and one only its X11 platform plugin
loads), and a release copied without its runtime/ folder. Nothing here needs
a display: the program would fail before it looks for one."""
import os
import shutil
import subprocess
import tempfile
import unittest

from bare_debian import chroot_command, require_root, root_fs
from harness import BUILD

require_root()

DEMO = os.path.join(BUILD, "demo-release")
LIBRARIES = "/usr/lib/x86_64-linux-gnu"
LOADER_SAYS = "install.sh: the dynamic loader says:"


def manifest():
    """runtime/manifest.txt of the demo release as key -> value."""
    with open(os.path.join(DEMO, "runtime", "manifest.txt")) as f:
        return dict(line.rstrip("\n").split(" ", 1) for line in f if not line.startswith("#"))


class LauncherReasons(unittest.TestCase):
    def setUp(self):
        self.folders = []

    def tearDown(self):
        for folder in self.folders:
            shutil.rmtree(folder, ignore_errors=True)

    def release_in(self, root, runtime=True):
        """A copy of the demo release inside root; its path inside root."""
        folder = tempfile.mkdtemp(prefix="qvx-e2e-", dir=os.path.join(root, "tmp"))
        self.folders.append(folder)
        ignore = None if runtime else shutil.ignore_patterns("runtime")
        shutil.copytree(DEMO, os.path.join(folder, "release"), symlinks=True, ignore=ignore)
        return "/" + os.path.relpath(os.path.join(folder, "release"), root)

    def install_sh(self, root, release, executable, args=(), hidden=()):
        """Runs sh install.sh inside root from /tmp, with the program
        executable or not; returns (status, stdout, stderr lines)."""
        os.chmod(root + release + "/qvx-installer", 0o755 if executable else 0o644)
        scratch = None
        if hidden:
            scratch = tempfile.mkdtemp(prefix="qvx-overlay-")
            self.folders.append(scratch)
        command = chroot_command(root, ["sh", release + "/install.sh", *args], cwd="/tmp",
                                 hidden=hidden, scratch=scratch)
        result = subprocess.run(command, capture_output=True, text=True, timeout=120,
                                env={"PATH": "/usr/sbin:/usr/bin:/sbin:/bin"})
        return result.returncode, result.stdout, result.stderr.splitlines()

    def assert_refused(self, outcome, first_line):
        """Ended before the program ran, the sentence first."""
        status, out, err = outcome
        self.assertEqual((status, out), (127, ""), err)
        self.assertEqual(err[0], "install.sh: " + first_line, "\n".join(err))

    def loader_lines(self, err):
        self.assertIn(LOADER_SAYS, err)
        return err[err.index(LOADER_SAYS) + 1:]

    def test_older_c_library_on_debian_11(self):
        root = root_fs("bullseye")
        release = self.release_in(root)
        needs = manifest()
        sentence = (f"this system's GNU C library is version 2.31, older than the {needs['glibc']} "
                    f"the installer needs ({needs['systems']} and later have it).")
        for executable in (True, False):
            with self.subTest(executable=executable):
                brief = self.install_sh(root, release, executable)
                self.assert_refused(brief, sentence)
                detailed = self.install_sh(root, release, executable, ["--details"])
                self.assert_refused(detailed, sentence)
                lines = self.loader_lines(detailed[2])
                self.assertIn(f"version `GLIBC_{needs['glibc']}' not found", "\n".join(lines))
                # Dozens of loader lines would push the sentence out of
                # sight: without --details only the way to see them follows.
                self.assertGreater(len(lines), 3)
                self.assertEqual(brief[2][1:], [f"install.sh: the dynamic loader's own {len(lines)} lines:  "
                                                f"sh {release}/install.sh --details"])

    def test_missing_display_library_is_named(self):
        root = root_fs("bare")
        release = self.release_in(root)
        # (library, who needs it)
        for library, needed_by in [("libX11.so.6", "the program"), ("libX11-xcb.so.1", "the platform plugin")]:
            for executable in (True, False):
                with self.subTest(library=library, needed_by=needed_by, executable=executable):
                    outcome = self.install_sh(root, release, executable, hidden=[f"{LIBRARIES}/{library}*"])
                    self.assert_refused(outcome, f"this system lacks {library} of the libraries every Linux "
                                                 "desktop has: it looks like a system without a desktop, "
                                                 "which the installer needs.")
                    self.assertEqual(self.loader_lines(outcome[2]), [f"  {library} => not found"])

    def test_release_copied_without_its_runtime_names_it(self):
        root = root_fs("bare")
        release = self.release_in(root, runtime=False)
        for executable in (True, False):
            with self.subTest(executable=executable):
                outcome = self.install_sh(root, release, executable)
                self.assert_refused(outcome, f"the release's folder {release}/runtime/ is missing; the installer "
                                             "needs it beside itself (the release folder must be copied whole).")
                self.assertIn("  libQt6Widgets.so.6 => not found", self.loader_lines(outcome[2]))
                # Without execute bits the start goes through the loader,
                # which once drew the noexec hint here too.
                self.assertNotIn("noexec", "\n".join(outcome[2]))

    def test_runtime_library_cut_in_half_is_named(self):
        """A copy that broke off in the middle of a library: the loader stops
        with a bus error, and the manifest's lengths name the file."""
        folder = tempfile.mkdtemp(prefix="qvx-e2e-")
        self.folders.append(folder)
        release = os.path.join(folder, "release")
        shutil.copytree(DEMO, release, symlinks=True)
        library = os.path.join(release, "runtime", "lib", "libQt6Core.so.6")
        os.truncate(library, os.path.getsize(library) // 2)
        for executable in (True, False):
            with self.subTest(executable=executable):
                os.chmod(os.path.join(release, "qvx-installer"), 0o755 if executable else 0o644)
                result = subprocess.run(["sh", os.path.join(release, "install.sh")], cwd="/", capture_output=True,
                                        text=True, timeout=120, env={"PATH": "/usr/sbin:/usr/bin:/sbin:/bin"})
                self.assert_refused((result.returncode, result.stdout, result.stderr.splitlines()),
                                    f"the release's folder {release}/runtime/ is incomplete: lib/libQt6Core.so.6 "
                                    "is cut short (the release folder must be copied whole).")


if __name__ == "__main__":
    unittest.main()
