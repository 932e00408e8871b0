"""scripts/make-release where the file system fails it, where the check's
temporary folder is short of room, and when Ctrl-C stops it: one line each,
the right exit, nothing left behind and no tool left running."""
import os
import pty
import random
import re
import select
import shutil
import signal
import subprocess
import tempfile
import time
import unittest

from harness import BUILD
from test_make_release import MAKE_RELEASE, listing

# root without the capabilities that pass over file permissions: the owner's
# permission bits hold for it as for anyone
WITHOUT_PERMISSION_OVERRIDE = ["setpriv", "--bounding-set", "-dac_override,-dac_read_search", "--"]
# what make-release says a signal did
ENDED_BY = {signal.SIGINT: "interrupted", signal.SIGTERM: "terminated", signal.SIGHUP: "hung up"}
GUARD = 600  # seconds; against hanging only
END_MARK = b"#end of output#"


def write_files(folder, files):
    for name, data in files.items():
        path = os.path.join(folder, name)
        os.makedirs(os.path.dirname(path), exist_ok=True)
        with open(path, "wb") as f:
            f.write(data)


def unmount(path):
    subprocess.run(["umount", "--lazy", path], check=False)


def wait_for_group_to_end(group):
    """Waits until no process of the group is left; False if one stays."""
    deadline = time.monotonic() + GUARD
    while time.monotonic() < deadline:
        try:
            os.killpg(group, 0)
        except ProcessLookupError:
            return True
        time.sleep(0.05)
    return False


class MakeReleaseFailures(unittest.TestCase):
    def setUp(self):
        if os.geteuid() != 0:
            self.skipTest("mounting small file systems needs root")
        self.folder = tempfile.mkdtemp(prefix="qvx-make-release-")
        self.addCleanup(shutil.rmtree, self.folder, ignore_errors=True)
        self.source = os.path.join(self.folder, "source")
        write_files(self.source, {"a.txt": b"a\n" * 100, "sub/b.bin": bytes(range(256)) * 8})
        os.makedirs(os.path.join(self.source, "empty"))
        # The check's temporary folder unless a case gives its own.
        self.scratch = os.path.join(self.folder, "scratch")
        os.makedirs(self.scratch)

    def mount(self, name, options, folders=(), read_only=False):
        """A tmpfs at name in the test folder, unmounted after the test
        whatever its outcome; folders are made in it before it turns
        read-only."""
        path = os.path.join(self.folder, name)
        os.makedirs(path)
        subprocess.run(["mount", "-t", "tmpfs", "-o", options, "tmpfs", path], check=True)
        self.addCleanup(unmount, path)
        for folder in folders:
            os.makedirs(os.path.join(path, folder))
        if read_only:
            subprocess.run(["mount", "-o", "remount,ro", path], check=True)
        return path

    def env(self, **extra):
        return {**os.environ, "QVX_BUILD_DIR": BUILD, "TMPDIR": self.scratch, **extra}

    def make_release(self, source, output, env=None, wrapper=()):
        return subprocess.run([*wrapper, MAKE_RELEASE, source, output], env=env or self.env(),
                              stdin=subprocess.DEVNULL, capture_output=True, text=True)

    def assert_one_line(self, result, *expected):
        self.assertEqual(result.returncode, 1, result.stderr)
        lines = result.stderr.splitlines()
        self.assertEqual(len(lines), 1, result.stderr)
        self.assertTrue(lines[0].startswith("make-release: "), lines[0])
        for text in expected:
            self.assertIn(text, lines[0])
        return lines[0]

    def test_file_system_failures_get_one_line_naming_the_place_and_the_cause(self):
        read_only = self.mount("read-only", "size=1m", folders=["given"], read_only=True)
        full = self.mount("full", "size=2m")  # the archive fits, the program and runtime/ do not
        locked = os.path.join(self.folder, "locked")
        os.makedirs(locked, mode=0o555)
        a_file = os.path.join(self.folder, "a file")
        write_files(self.folder, {"a file": b"not a folder"})
        locked_file_source = os.path.join(self.folder, "source with a locked file")
        write_files(locked_file_source, {"open.txt": b"open", "locked.txt": b"locked"})
        os.chmod(os.path.join(locked_file_source, "locked.txt"), 0)
        locked_folder_source = os.path.join(self.folder, "source with a locked folder")
        write_files(locked_folder_source, {"open.txt": b"open", "locked/inside.txt": b"inside"})
        os.chmod(os.path.join(locked_folder_source, "locked"), 0)
        output = os.path.join(self.folder, "release")
        user = WITHOUT_PERMISSION_OVERRIDE
        # (case, source, output, TMPDIR, wrapper, the cause said, the place named)
        cases = [
            ("new output folder below a read-only mount", self.source, os.path.join(read_only, "new"),
             self.scratch, (), "the file system is read-only", os.path.join(read_only, "new")),
            ("given empty output folder on a read-only mount", self.source, os.path.join(read_only, "given"),
             self.scratch, (), "the file system is read-only", os.path.join(read_only, "given")),
            ("output on a file system that fills up", self.source, os.path.join(full, "release"),
             self.scratch, (), "the file system is full", os.path.join(full, "release")),
            ("output below a folder without write permission", self.source, os.path.join(locked, "new"),
             self.scratch, user, "permission denied", os.path.join(locked, "new")),
            ("a file where the output's parent folder is wanted", self.source, os.path.join(a_file, "new"),
             self.scratch, (), "a file stands where a folder is needed", a_file),
            ("temporary folder on a read-only mount", self.source, output,
             read_only, (), "the file system is read-only", f"temporary folder {read_only} (TMPDIR)"),
            ("temporary folder without write permission", self.source, output,
             locked, user, "permission denied", f"temporary folder {locked} (TMPDIR)"),
            ("a file as the temporary folder", self.source, output,
             a_file, (), "a file stands where a folder is needed", f"temporary folder {a_file} (TMPDIR)"),
            ("a source file without read permission", locked_file_source, output,
             self.scratch, user, "permission denied", os.path.join(locked_file_source, "locked.txt")),
            ("a source folder without read permission", locked_folder_source, output,
             self.scratch, user, "permission denied", os.path.join(locked_folder_source, "locked")),
        ]
        before = listing(self.folder)
        for name, source, out, tmpdir, wrapper, cause, place in cases:
            with self.subTest(case=name):
                result = self.make_release(source, out, self.env(TMPDIR=tmpdir), wrapper)
                self.assert_one_line(result, cause, place)
                self.assertEqual(listing(self.folder), before)

    def test_a_preview_that_cannot_be_written_is_said_before_anything_is_packed(self):
        read_only = self.mount("read-only", "size=1m", read_only=True)
        locked = os.path.join(self.folder, "locked")
        os.makedirs(locked, mode=0o555)
        output = os.path.join(self.folder, "release")
        # (case, preview, wrapper, the cause said)
        cases = [
            ("into a read-only mount", os.path.join(read_only, "p.png"), (), "the file system is read-only"),
            ("into a folder without write permission", os.path.join(locked, "p.png"),
             WITHOUT_PERMISSION_OVERRIDE, "permission denied"),
        ]
        before = listing(self.folder)
        for name, preview, wrapper, cause in cases:
            with self.subTest(case=name):
                result = subprocess.run([*wrapper, MAKE_RELEASE, self.source, output, "--preview", preview],
                                        env=self.env(), stdin=subprocess.DEVNULL, capture_output=True, text=True)
                self.assert_one_line(result, f"--preview {preview}: cannot write into folder "
                                             f"{os.path.dirname(preview)}: {cause}")
                self.assertNotIn("[1/4]", result.stdout)  # neither built nor packed
                self.assertEqual(listing(self.folder), before)

    def test_a_temporary_folder_short_of_room_is_said_before_anything_is_made(self):
        # 600 KB of bytes that do not compress, in one file and in many
        rnd = random.Random(3)
        write_files(self.source, {"big.bin": rnd.randbytes(600_000)})
        write_files(self.source, {f"many/{n}.txt": b"x" for n in range(20)})
        output = os.path.join(self.folder, "release")
        # (case, tmpfs options, what the line says the check needs)
        cases = [
            ("too few bytes", "size=400k", r"needs ([0-9.]+) (KB|MB) in .*, which has ([0-9.]+) (KB|MB) free"),
            ("too few files and folders", "size=8m,nr_inodes=8",
             r"needs room for ([0-9]+) files and folders in .*, which has room for ([0-9]+)"),
        ]
        for name, options, needs in cases:
            with self.subTest(case=name):
                small = self.mount(name.replace(" ", "-"), options)
                before = listing(self.folder)
                result = self.make_release(self.source, output, self.env(TMPDIR=small))
                line = self.assert_one_line(result, f"the temporary folder {small} (TMPDIR)", "set TMPDIR")
                figures = re.search(needs, line)
                self.assertIsNotNone(figures, line)
                self.assertEqual(listing(self.folder), before)
                # nothing was packed: the line came before the build and rar
                self.assertNotIn("[2/4]", result.stdout)

    def test_room_the_release_takes_is_measured_again_before_the_check_extracts(self):
        """The output and the temporary folder on one small file system: room
        for the check before packing, too little once the release lies there."""
        write_files(self.source, {"big.bin": random.Random(4).randbytes(1 << 20)})
        portable = os.path.join(BUILD, "demo-release")
        copied = [os.path.join(portable, name) for name in ("qvx-installer", "install.sh")] + [
            os.path.join(parent, name) for parent, _, files in os.walk(os.path.join(portable, "runtime"))
            for name in files]
        pages = sum(-(-os.lstat(path).st_size // 4096) * 4096 for path in copied if not os.path.islink(path))
        archive = (1 << 20) + (64 << 10)  # the source's bytes do not compress; rar's headers
        left_for_the_check = 512 << 10  # half the source
        shared = self.mount("shared", f"size={pages + archive + left_for_the_check}")
        result = self.make_release(self.source, os.path.join(shared, "release"), self.env(TMPDIR=shared))
        self.assert_one_line(result, f"the temporary folder {shared} (TMPDIR)", "set TMPDIR")
        self.assertIn("[4/4] checking: unrar t", result.stdout)
        self.assertEqual(os.listdir(shared), [])

    def test_ctrl_c_in_each_step_ends_with_130_and_one_line_of_its_own(self):
        """As a terminal does it: SIGINT to make-release's whole process
        group once the step shows it is under way, with the output on a
        terminal, where the progress line stays open while a step runs."""
        rnd = random.Random(5)
        # enough bytes that do not compress for every step to take a while
        # after it shows its first progress
        write_files(self.source, {f"data/{n:02}.bin": rnd.randbytes(500_000) for n in range(40)})
        output = os.path.join(self.folder, "release")
        steps = [
            ("set-up and build", "[1/4] set-up and build"),
            ("packing", "[2/4] packing with rar: "),
            ("writing data.sfv", "[2/4] writing data.sfv: "),
            ("copying the release's files", "[3/4] writing install.ini"),
            ("unrar t", "[4/4] checking: unrar t: "),
            ("checking data.sfv", "[4/4] checking: data.sfv: "),
            ("the installer's extraction", "[4/4] checking: the installer's extraction: "),
            ("comparing with the source", "[4/4] checking: comparing with the source: "),
        ]
        before = listing(self.folder)
        for step, shown in steps:
            with self.subTest(step=step):
                self.assert_ended_by(signal.SIGINT, *self.interrupt_at(shown, output, signal.SIGINT), before)

    def test_a_signal_to_make_release_alone_ends_the_tool_it_runs(self):
        """As `kill` does it: the signal reaches make-release only; the tool
        it runs is told in turn and waited for before what it made goes."""
        rnd = random.Random(6)
        write_files(self.source, {f"data/{n:02}.bin": rnd.randbytes(500_000) for n in range(40)})
        output = os.path.join(self.folder, "release")
        # (signal, the step under way)
        cases = [
            (signal.SIGTERM, "[2/4] packing with rar: "),
            (signal.SIGHUP, "[4/4] checking: unrar t: "),
            (signal.SIGINT, "[4/4] checking: the installer's extraction: "),
        ]
        before = listing(self.folder)
        for number, shown in cases:
            with self.subTest(signal=number.name, step=shown):
                self.assert_ended_by(number, *self.interrupt_at(shown, output, number, group=False), before)

    def test_ctrl_c_while_the_disc_image_is_made_leaves_no_image(self):
        rnd = random.Random(7)
        write_files(self.source, {f"data/{n:02}.bin": rnd.randbytes(500_000) for n in range(40)})
        output = os.path.join(self.folder, "release")
        image = os.path.join(self.folder, "release.iso")
        steps = [
            ("writing the image", "disc image: writing with xorriso: "),
            ("reading it back", "disc image: reading it back: "),
        ]
        before = listing(self.folder)
        for step, shown in steps:
            with self.subTest(step=step):
                self.assert_ended_by(signal.SIGINT, *self.interrupt_at(shown, output, signal.SIGINT,
                                                                       options=["--iso", image]), before)

    def assert_ended_by(self, number, status, terminal, errors, group, before):
        self.assertEqual(errors, f"make-release: {ENDED_BY[number]}; what it made is removed\n")
        self.assertEqual(status, 128 + number)
        # the line the terminal shows last was ended before the message
        self.assertTrue(terminal.endswith("\n"), repr(terminal[-200:]))
        self.assertNotIn("Traceback", terminal)
        self.assertTrue(wait_for_group_to_end(group), "a tool of make-release is still running")
        self.assertEqual(listing(self.folder), before)

    def interrupt_at(self, shown, output, number, group=True, options=()):
        """Runs make-release with its output on a terminal and sends it the
        signal, to its whole process group or to it alone, once shown
        appears; (exit status, what the terminal showed, its error output,
        the group)."""
        controller, terminal = pty.openpty()
        proc = subprocess.Popen([MAKE_RELEASE, "--volume-size", "1m", *options, self.source, output],
                                env=self.env(TERM="dumb"), stdin=subprocess.DEVNULL, stdout=terminal,
                                stderr=subprocess.PIPE, process_group=0)
        try:
            seen = read_terminal_until(controller, lambda seen: shown.encode() in seen or proc.poll() is not None)
            if proc.poll() is not None:
                self.fail(f"make-release ended (exit {proc.returncode}) before it showed {shown!r}")
            (os.killpg if group else os.kill)(proc.pid, number)
            seen += read_terminal_until(controller, lambda _: proc.poll() is not None)
            # A terminal hands on what was written a little later: a mark
            # written after make-release ended comes after all it wrote.
            os.write(terminal, END_MARK)
            seen += read_terminal_until(controller, lambda seen: seen.endswith(END_MARK))
            errors = proc.stderr.read().decode()
            return proc.wait(), seen[:-len(END_MARK)].decode(errors="replace"), errors, proc.pid
        finally:
            if proc.poll() is None:
                os.killpg(proc.pid, signal.SIGKILL)
                proc.wait()
            proc.stderr.close()
            os.close(controller)
            os.close(terminal)


def read_terminal_until(controller, done):
    """Reads the terminal's output until done(what was read) holds."""
    seen = b""
    deadline = time.monotonic() + GUARD
    while not done(seen):
        if time.monotonic() > deadline:
            raise AssertionError(f"make-release hung; its terminal showed {seen[-500:]!r}")
        ready, _, _ = select.select([controller], [], [], 0.05)
        if ready:
            seen += os.read(controller, 65536)
    return seen


if __name__ == "__main__":
    unittest.main()
