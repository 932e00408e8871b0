"""scripts/make-release: the release it makes installs through the real
program, byte for byte; bad input gets one line naming the problem and leaves
nothing behind."""
import contextlib
import io
import os
import random
import re
import shlex
import stat
import shutil
import subprocess
import sys
import unittest
import zlib

from harness import BUILD, ReleaseCase, subfolder_row

ROOT = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..")
MAKE_RELEASE = os.path.abspath(os.path.join(ROOT, "scripts", "make-release"))
VOLUME = 200_000  # bytes; "200k" as rar's -v takes it

sys.dont_write_bytecode = True
sys.path.insert(0, os.path.join(ROOT, "release"))
from steps import sfv  # noqa: E402  the release check's own verifier
from steps.report import Refused  # noqa: E402


def volume_order(name):
    return int(m.group(1)) if (m := re.search(r"part([0-9]+)", name)) else 0


def flip_byte(path):
    with open(path, "r+b") as f:
        f.seek(os.path.getsize(path) // 2)
        byte = f.read(1)
        f.seek(-1, os.SEEK_CUR)
        f.write(bytes([byte[0] ^ 0x01]))


def make_source(folder):
    """Non-ASCII names, an empty file, an empty folder, a file over the
    volume size and a hidden one."""
    rnd = random.Random(14)
    files = {
        "Grüße/näme €.txt": "grüße\n".encode() * 40,
        "Grüße/leer.txt": b"",
        "big.bin": rnd.randbytes(3 * VOLUME + 12345),
        "docs/read me.txt": b"read me\r\n" * 30,
        ".hidden": b"dot",
    }
    for name, data in files.items():
        path = os.path.join(folder, name)
        os.makedirs(os.path.dirname(path), exist_ok=True)
        with open(path, "wb") as f:
            f.write(data)
    os.makedirs(os.path.join(folder, "empty folder"))


def listing(folder):
    """Every path below folder with its bytes (None for a folder)."""
    found = {}
    for parent, folders, files in os.walk(folder):
        for name in folders:
            found[os.path.relpath(os.path.join(parent, name), folder)] = None
        for name in files:
            with open(os.path.join(parent, name), "rb") as f:
                found[os.path.relpath(os.path.join(parent, name), folder)] = f.read()
    return found


class MakeRelease(ReleaseCase):
    def setUp(self):
        super().setUp()
        shutil.rmtree(self.release)
        self.source = os.path.join(self.folder, "source")
        make_source(self.source)
        self.texts = os.path.join(self.folder, "texts")
        os.makedirs(self.texts)
        self.nfo = os.path.join(self.texts, "release.nfo")
        self.diz = os.path.join(self.texts, "file_id.diz")
        with open(self.nfo, "wb") as f:
            f.write(b"\xb0\xb1\xb2 NFO \xdb\xdb\r\n")
        with open(self.diz, "wb") as f:
            f.write(b"DIZ line\r\n")
        # The check's temporary folder goes here, to be seen gone afterwards.
        self.scratch = os.path.join(self.folder, "scratch")
        os.makedirs(self.scratch)

    def make_release(self, *args, wrapper=(), umask=0o022):
        env = {**os.environ, "QVX_BUILD_DIR": BUILD, "TMPDIR": self.scratch}
        return subprocess.run([*wrapper, MAKE_RELEASE, *args], cwd=self.texts, env=env,
                              capture_output=True, text=True, preexec_fn=lambda: os.umask(umask))

    def test_release_installs_byte_identical_through_the_program(self):
        subtitle = "Release 1.0: " + "·" * 505  # 1023 bytes: the most install.ini holds
        self.assertEqual(len(subtitle.encode()), 1023)
        # Relative paths from another working folder.
        result = self.make_release("../source", "../release", "--title", "Größe & Co", "--subtitle", subtitle,
                                   "--nfo", "release.nfo", "--diz", self.diz, "--default-dir", "Neues Spiel",
                                   "--volume-size", "200k", umask=0o077)
        self.assertEqual(result.returncode, 0, result.stderr + result.stdout[-3000:])
        self.assertIn("packing with rar: 100%", result.stdout)
        self.assertIn("the installer's extraction: 100%", result.stdout)
        self.assertEqual(os.listdir(self.scratch), [])

        volumes = sorted(n for n in os.listdir(self.release) if n.endswith(".rar"))
        self.assertGreaterEqual(len(volumes), 3)
        self.assertEqual(volumes[0], "data.part1.rar")
        with open(os.path.join(self.release, "install.ini"), "rb") as f:
            self.assertEqual(f.read(), ("[FLAGS]\nTITLEMAIN=Größe && Co\nTITLESUB=" + subtitle +
                                        "\nSOURCE=data.part1.rar\nNFOFILE=release.nfo\nDIZFILE=file_id.diz\n"
                                        "DEFAULTDIR=Neues Spiel\n").encode())
        for text in (self.nfo, self.diz):
            with open(text, "rb") as a, open(os.path.join(self.release, os.path.basename(text)), "rb") as b:
                self.assertEqual(a.read(), b.read())
        for name in ("qvx-installer", "install.sh", "autorun.sh", "runtime/lib/libQt6Core.so.6"):
            self.assertTrue(os.path.isfile(os.path.join(self.release, name)), name)
        # Readable by anyone though the maker's umask was 077: a disc keeps the modes.
        executable = {"qvx-installer", "install.sh", "autorun.sh"}
        for parent, folders, files in os.walk(self.release):
            self.assertEqual(stat.S_IMODE(os.stat(parent).st_mode), 0o755, parent)
            for name in files:
                path = os.path.join(parent, name)
                if not os.path.islink(path) and parent == self.release:
                    expected = 0o755 if name in executable else 0o644
                    self.assertEqual(stat.S_IMODE(os.lstat(path).st_mode), expected, path)
                elif not os.path.islink(path):
                    self.assertEqual(stat.S_IMODE(os.lstat(path).st_mode) & 0o444, 0o444, path)

        target = os.path.join(self.folder, "target")
        os.makedirs(target)
        self.start()
        self.install_by_clicks(subfolder_row(self.folder, self.folder, "target"))
        self.screen.move(*self.at(250, 200))
        self.screen.key("Escape")
        self.assertEqual(self.wait_exit(), 0)
        self.assert_same_tree(self.source, target)
        self.assertTrue(os.path.isdir(os.path.join(target, "empty folder")))

    def test_checksum_file_lists_every_volume_and_catches_a_changed_one(self):
        result = self.make_release(self.source, self.release, "--volume-size", "200k")
        self.assertEqual(result.returncode, 0, result.stderr + result.stdout[-3000:])
        self.assertIn("checking: data.sfv: 100%", result.stdout)
        volumes = sorted((n for n in os.listdir(self.release) if n.endswith(".rar")), key=volume_order)
        self.assertGreaterEqual(len(volumes), 3)
        with open(os.path.join(self.release, "data.sfv"), "rb") as f:
            lines = f.read().split(b"\r\n")
        self.assertEqual(lines[-1], b"")  # CR LF after every line
        self.assertTrue(lines[0].startswith(b";"), lines[0])
        listed = [line for line in lines[:-1] if not line.startswith(b";")]
        expected = []
        for name in volumes:
            with open(os.path.join(self.release, name), "rb") as f:
                expected.append(b"%s %08X" % (name.encode(), zlib.crc32(f.read())))
        self.assertEqual(listed, expected)
        self.assertEqual(self.cksfv(self.release).returncode, 0)

        # (case, change to a copy of the release, whether cksfv sees it,
        # what the release check says)
        cases = [
            ("a flipped byte in a middle volume", lambda d: flip_byte(os.path.join(d, volumes[1])), True,
             f"{volumes[1]} does not have the CRC-32"),
            ("the last volume lost", lambda d: os.unlink(os.path.join(d, volumes[-1])), True,
             f"lists {volumes[-1]}, which is not in the release"),
            ("a volume data.sfv does not list",
             lambda d: shutil.copy(os.path.join(d, volumes[0]), os.path.join(d, "data.part99.rar")), False,
             "does not list data.part99.rar"),
        ]
        for name, change, cksfv_sees_it, said in cases:
            with self.subTest(case=name):
                copy = os.path.join(self.folder, "copy")
                shutil.rmtree(copy, ignore_errors=True)
                os.makedirs(copy)
                for file in volumes + ["data.sfv"]:
                    shutil.copy(os.path.join(self.release, file), copy)
                change(copy)
                self.assertEqual(self.cksfv(copy).returncode != 0, cksfv_sees_it)
                with self.assertRaises(Refused) as refusal, contextlib.redirect_stdout(io.StringIO()):
                    sfv.verify(copy, "checking: data.sfv")
                self.assertIn(said, str(refusal.exception))

    @staticmethod
    def cksfv(folder):
        """Debian's SFV checker, run in the release folder as a receiver would."""
        return subprocess.run(["cksfv", "-f", "data.sfv"], cwd=folder, capture_output=True)

    def test_bad_input_gets_one_line_and_leaves_nothing(self):
        missing_output = os.path.join(self.folder, "out", "deeper")
        full = os.path.join(self.folder, "full")
        os.makedirs(os.path.join(full, "mine"))
        with open(os.path.join(full, "mine", "keep.txt"), "w") as f:
            f.write("mine")
        empty = os.path.join(self.folder, "empty")
        os.makedirs(empty)
        with open(os.path.join(self.texts, "autorun.sh"), "w") as f:
            f.write("a text that would take the desktop's start file's place\n")
        # (case, arguments, what the line must say)
        cases = [
            ("source missing", [os.path.join(self.folder, "absent"), missing_output], "does not exist"),
            ("source empty", [empty, missing_output], "is empty"),
            ("output not empty", [self.source, full], "not empty"),
            ("output inside the source", [self.source, os.path.join(self.source, "out")], "inside the source"),
            ("NFO text missing", [self.source, missing_output, "--nfo", "absent.nfo"], "absent.nfo not found"),
            ("DIZ text missing", [self.source, missing_output, "--diz", "absent.diz"], "absent.diz not found"),
            ("title too long", [self.source, missing_output, "--title", "é" * 512], "1024 bytes"),
            ("title too long once each & is doubled", [self.source, missing_output, "--title", "&" * 512],
             "1024 bytes"),
            ("line break in the subtitle", [self.source, missing_output, "--subtitle", "one\ntwo"], "line break"),
            ("carriage return in the title", [self.source, missing_output, "--title", "one\rtwo"], "line break"),
            ("line break in the folder name", [self.source, missing_output, "--default-dir", "a\nb"], "line break"),
            ("space the reader would trim", [self.source, missing_output, "--title", "Title "], "white space"),
            ("volume size rar does not take", [self.source, missing_output, "--volume-size", "big"], "not a size"),
            ("NFO text named as the desktop's start file", [self.source, missing_output, "--nfo", "autorun.sh"],
             "autorun.sh is one the release's own files take"),
        ]
        before = listing(self.folder)
        for name, args, expected in cases:
            with self.subTest(case=name):
                result = self.make_release(*args)
                self.assertNotEqual(result.returncode, 0)
                lines = result.stderr.splitlines()
                self.assertEqual(len(lines), 1, result.stderr)
                self.assertTrue(lines[0].startswith("make-release: "), lines[0])
                self.assertIn(expected, lines[0])
                self.assertEqual(listing(self.folder), before)

    def test_disk_full_and_a_failed_check_remove_what_was_made(self):
        """rar failing on a full disk, and a check that cannot extract for
        lack of room: each in a small file system of its own (a tmpfs in a
        mount namespace), and nothing of the release is left."""
        if os.geteuid() != 0:
            self.skipTest("mounting a small file system needs root")
        small = os.path.join(self.folder, "small")
        os.makedirs(small)
        output = os.path.join(self.folder, "given")  # given empty: it stays, empty
        os.makedirs(output)
        cases = [
            ("rar on a full disk", os.path.join(small, "release"), None, "rar failed"),
            ("the check without room", output, small, "the check needs"),
        ]
        for name, out, tmpdir, expected in cases:
            with self.subTest(case=name):
                report = os.path.join(self.folder, "left.txt")
                # The source's big file does not fit into 400 KiB; what is left
                # in the small file system is listed before it goes away.
                script = (f"mount -t tmpfs -o size=400k tmpfs {shlex.quote(small)} && "
                          f"{'TMPDIR=' + shlex.quote(tmpdir) if tmpdir else ''} "
                          f"{shlex.quote(MAKE_RELEASE)} {shlex.quote(self.source)} {shlex.quote(out)}; "
                          f"status=$?; ls -A {shlex.quote(small)} >{shlex.quote(report)}; exit $status")
                env = {**os.environ, "QVX_BUILD_DIR": BUILD, "TMPDIR": self.scratch}
                result = subprocess.run(["unshare", "--mount", "--propagation", "private", "sh", "-c", script],
                                        env=env, capture_output=True, text=True)
                self.assertNotEqual(result.returncode, 0)
                lines = result.stderr.splitlines()
                self.assertEqual(len(lines), 1, result.stderr)
                self.assertIn(expected, lines[0])
                with open(report) as f:
                    self.assertEqual(f.read(), "")
                self.assertEqual(os.listdir(output), [])
                self.assertEqual(os.listdir(self.scratch), [])


if __name__ == "__main__":
    unittest.main()
