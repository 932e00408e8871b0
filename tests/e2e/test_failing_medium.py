"""Installations from a failing medium (a FUSE file system whose reads fail
at a place, or that goes away mid-read): the box says "Read error", not the
"CRC error" of a damaged archive; the entries before stay whole, nothing is
written outside the destination, and the run ends as any failed one does.
A damaged archive on a sound medium still says "CRC error". The headless run
says the same."""
import os
import random
import shutil
import subprocess
import tempfile
import time
import unittest

from harness import BUILD, FaultyMedium, ReleaseCase, can_mount_media, tree

EXTRACT_ARCHIVE = os.path.join(BUILD, "qvx_extract_archive")
MB = 1 << 20


@unittest.skipUnless(can_mount_media(), "mounting a FUSE file system needs /dev/fuse and fusermount3")
class FailingMedium(ReleaseCase):
    def setUp(self):
        super().setUp()
        self.content = os.path.join(self.folder, "content")
        rnd = random.Random(28)
        # Stored: an offset in a volume is an offset in the entries' data.
        self.files = {"one.bin": rnd.randbytes(3 * MB), "two.bin": rnd.randbytes(20 * MB),
                      "three.bin": rnd.randbytes(5 * MB)}
        os.makedirs(self.content)
        for name, data in self.files.items():
            with open(os.path.join(self.content, name), "wb") as f:
                f.write(data)
        self.target = os.path.join(self.folder, "target")
        os.makedirs(self.target)
        self.medium_source = tempfile.mkdtemp(prefix="qvx-faulty-")
        self.addCleanup(shutil.rmtree, self.medium_source, ignore_errors=True)

    def make_release(self, volumes=True):
        """The archive (8 MB volumes, or one archive) and install.ini, moved
        with the program to the folder the medium serves."""
        archive = os.path.join(self.release, "data.rar")
        subprocess.run(["rar", "a", "-ma5", "-m0", *(["-v8m"] if volumes else []), "-idq", "-y",
                        archive, *self.files], cwd=self.content, check=True, stdout=subprocess.DEVNULL)
        self.write("install.ini", "[FLAGS]\nSOURCE=%s\n" % ("data.part1.rar" if volumes else "data.rar"))
        for name in os.listdir(self.release):
            shutil.move(os.path.join(self.release, name), self.medium_source)

    def mount(self, rules, mb_per_s=0):
        log = open(os.path.join(self.folder, "medium.log"), "ab")
        self.addCleanup(log.close)
        medium = FaultyMedium(self.medium_source, self.release, mb_per_s, rules, log)
        self.addCleanup(medium.unmount)
        # The program runs from the medium, as from a release medium; its
        # pages stay cached (the medium keeps the cache of files no rule
        # names), so a medium gone mid-run takes no page of its code away.
        with open(os.path.join(self.release, "qvx-installer"), "rb") as f:
            while f.read(MB):
                pass
        return medium

    def outside_target(self):
        """Every path below the test folder but the destination and the logs,
        and below the medium's folder."""
        ours = {"program.log", "medium.log"}
        return ([p for p in tree(self.folder) if not p.startswith(("target/", "release/"))
                 and p not in ours and not p.endswith(".png")], tree(self.medium_source))

    def install_saying(self):
        """Installs into the target by clicks; the texts of the error boxes
        up to the credits, each found as the text whose box, as the program
        draws it, has the same pixels (a picture of each is kept)."""
        self.start()
        self.choose_target()
        self.screen.click(*self.in_folder_selection(38, 284))  # ok
        boxes = []
        deadline = time.time() + 120
        while time.time() < deadline:
            names = {self.screen.window_name(w): w for w in self.screen.visible_windows()}
            if "Notify" in names:
                return [self.text_of(box) for box in boxes]
            if "Error" in names:
                boxes.append(self.box_picture(names["Error"]))
                self.screen.save(os.path.join(self.folder, f"box-{len(boxes)}.png"))
                self.screen.key("Return")
                self.screen.wait_for_window("Error", gone=True)
                continue
            time.sleep(0.05)
        raise AssertionError("the credits did not follow")

    def text_of(self, box):
        """The one of the run's messages about an entry's data whose box is
        this one."""
        for text in ("Read error", "CRC error"):
            if self.reference_box(text) == box:
                return text
        return "another text"

    def leave_credits_then_quit(self):
        self.screen.click(*self.lower(290, 91))  # okie
        self.screen.wait_for_window("Notify", gone=True)
        self.quit_from_main_window_alone()

    def assert_whole_before(self, failing):
        """The entries before the failing one are whole; it and those after
        it are not there."""
        names = list(self.files)
        present = sorted(os.listdir(self.target))
        self.assertEqual(present, sorted(names[:names.index(failing)]))
        for name in present:
            with open(os.path.join(self.target, name), "rb") as f:
                self.assertEqual(f.read(), self.files[name], name)

    def check_read_error(self, rules, failing, volumes=True, mb_per_s=0):
        self.make_release(volumes)
        before = self.outside_target()
        medium = self.mount(rules, mb_per_s)
        self.assertEqual(self.install_saying(), ["Read error"])
        self.assert_whole_before(failing)
        self.leave_credits_then_quit()
        self.assertEqual(self.outside_target(), before)
        return medium

    def test_input_output_error_in_volume_1(self):
        self.check_read_error(["eio:data.part1.rar:6000000"], "two.bin")

    def test_input_output_error_in_volume_3(self):
        self.check_read_error(["eio:data.part3.rar:3000000"], "two.bin")

    def test_input_output_error_in_one_archive(self):
        self.check_read_error(["eio:data.rar:26000000"], "three.bin", volumes=False)

    def test_medium_gone_mid_volume(self):
        # Paced: the reader and the library then share the medium's one
        # channel and the reader stays about a chunk ahead, so the library
        # reads the second volume when the reader's read there ends the
        # medium (unpaced, the reader would end it while the library is in
        # the first volume, which then says the second one cannot be found).
        medium = self.check_read_error(["gone:data.part2.rar:6000000"], "two.bin", mb_per_s=8)
        self.assertTrue(medium.gone())

    def test_damaged_archive_on_a_sound_medium_is_a_crc_error(self):
        self.make_release()
        with open(os.path.join(self.medium_source, "data.part2.rar"), "r+b") as f:
            f.seek(4000000)
            byte = f.read(1)[0]
            f.seek(4000000)
            f.write(bytes([byte ^ 0xFF]))
        before = self.outside_target()
        self.mount([])
        self.assertEqual(self.install_saying(), ["CRC error"])
        self.assert_whole_before("two.bin")
        self.leave_credits_then_quit()
        self.assertEqual(self.outside_target(), before)


@unittest.skipUnless(can_mount_media(), "mounting a FUSE file system needs /dev/fuse and fusermount3")
class FailingMediumHeadless(unittest.TestCase):
    """The extraction run without a window, as make-release's check runs it:
    the message on its error output, exit 1."""

    def setUp(self):
        self.folder = tempfile.mkdtemp(prefix="qvx-faulty-headless-")
        self.addCleanup(shutil.rmtree, self.folder, ignore_errors=True)
        content, self.source = os.path.join(self.folder, "content"), os.path.join(self.folder, "source")
        os.makedirs(content)
        os.makedirs(self.source)
        rnd = random.Random(29)
        for name, size in (("one.bin", 3 * MB), ("two.bin", 12 * MB)):
            with open(os.path.join(content, name), "wb") as f:
                f.write(rnd.randbytes(size))
        subprocess.run(["rar", "a", "-ma5", "-m0", "-v8m", "-idq", "-y",
                        os.path.join(self.source, "data.rar"), "one.bin", "two.bin"],
                       cwd=content, check=True, stdout=subprocess.DEVNULL)

    def extract(self, rules, archive="data.part1.rar"):
        mount, destination = (os.path.join(self.folder, n) for n in ("mount", "destination"))
        os.makedirs(mount, exist_ok=True)
        shutil.rmtree(destination, ignore_errors=True)
        os.makedirs(destination)
        medium = FaultyMedium(self.source, mount, 0, rules)
        try:
            return subprocess.run([EXTRACT_ARCHIVE, os.path.join(mount, archive), destination],
                                  capture_output=True, text=True, timeout=120)
        finally:
            medium.unmount()

    def test_says_read_error_where_a_header_read_fails(self):
        # Entries without data: the medium fails while the library reads
        # their headers, which it takes for the end of the archive.
        empty = os.path.join(self.folder, "empty")
        os.makedirs(empty)
        for number in range(3000):
            open(os.path.join(empty, f"e{number:04d}.txt"), "wb").close()
        subprocess.run(["rar", "a", "-ma5", "-idq", "-y", os.path.join(self.source, "headers.rar"), "."],
                       cwd=empty, check=True, stdout=subprocess.DEVNULL)
        for rules, message in ((["eio:headers.rar:80000"], "Read error"), ([], None)):
            with self.subTest(rules=rules):
                result = self.extract(rules, "headers.rar")
                if message is None:
                    self.assertEqual((result.returncode, result.stderr), (0, ""))
                else:
                    self.assertEqual(result.returncode, 1)
                    self.assertEqual(result.stderr.splitlines(), [message])

    def test_says_read_error_where_the_medium_fails(self):
        for rules, message in ((["eio:data.part1.rar:6000000"], "Read error"),
                               (["eio:data.part2.rar:1000000"], "Read error"),
                               ([], None)):
            with self.subTest(rules=rules):
                result = self.extract(rules)
                if message is None:
                    self.assertEqual((result.returncode, result.stderr), (0, ""))
                else:
                    self.assertEqual(result.returncode, 1)
                    self.assertEqual(result.stderr.splitlines(), [message])


if __name__ == "__main__":
    unittest.main()
