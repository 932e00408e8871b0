"""Installations from a release on a read-only medium (a FUSE file system
that serves a folder at a medium's speed), where the run reads the archive
ahead of the library: what lands, what abort leaves, what a missing volume
says, and that the run leaves nothing of the medium open when it is over."""
import os
import random
import shutil
import subprocess
import tempfile
import time
import unittest

from harness import PacedMedium, ReleaseCase, can_mount_media

MB_PER_S = 200  # fast, yet slower than decoding stored data: the reader runs ahead


@unittest.skipUnless(can_mount_media(), "mounting a FUSE file system needs /dev/fuse and fusermount3")
class MediumInstall(ReleaseCase):
    def setUp(self):
        super().setUp()
        self.content = os.path.join(self.folder, "content")
        rnd = random.Random(21)
        self.files = {"big/one.bin": rnd.randbytes(24 << 20), "big/two.bin": rnd.randbytes(24 << 20),
                      "docs/readme.txt": b"read me\n" * 100, "empty.txt": b""}
        for name, data in self.files.items():
            os.makedirs(os.path.dirname(os.path.join(self.content, name)), exist_ok=True)
            with open(os.path.join(self.content, name), "wb") as f:
                f.write(data)
        subprocess.run(["rar", "a", "-ma5", "-m0", "-v16m", "-r", "-idq", "-y",
                        os.path.join(self.release, "data.rar"), "big", "docs", "empty.txt"],
                       cwd=self.content, check=True, stdout=subprocess.DEVNULL)
        self.write("install.ini", "[FLAGS]\nSOURCE=data.part1.rar\n")
        self.target = os.path.join(self.folder, "target")
        os.makedirs(self.target)
        # The release's files move to a folder of their own, served where they
        # were; the test folder keeps its rows: content, release, target.
        self.medium_source = tempfile.mkdtemp(prefix="qvx-medium-")
        self.addCleanup(shutil.rmtree, self.medium_source, ignore_errors=True)
        for name in os.listdir(self.release):
            shutil.move(os.path.join(self.release, name), self.medium_source)
        self.medium = None

    def mount(self):
        log = open(os.path.join(self.folder, "medium.log"), "ab")
        self.addCleanup(log.close)
        self.medium = PacedMedium(self.medium_source, self.release, MB_PER_S, log)
        self.addCleanup(self.medium.unmount)

    def files_open_on_medium(self):
        """The files of the medium the program holds open."""
        fds = f"/proc/{self.proc.pid}/fd"
        targets = (os.readlink(os.path.join(fds, fd)) for fd in os.listdir(fds))
        return [t for t in targets if t.startswith(self.release + "/")]

    def ok_then_credits(self):
        """Presses ok, then waits for the credits that follow every run."""
        self.screen.click(*self.in_folder_selection(38, 284))
        self.screen.wait_for_window("Notify", timeout=120)

    def leave_credits_then_quit(self):
        self.assertEqual(self.files_open_on_medium(), [])
        self.screen.click(*self.lower(290, 91))  # okie
        self.screen.wait_for_window("Notify", gone=True)
        self.quit_from_main_window_alone()

    def test_installation_lands_byte_identical(self):
        self.mount()
        self.start()
        self.choose_target()
        self.ok_then_credits()
        self.assert_same_tree(self.content, self.target)
        self.leave_credits_then_quit()

    def test_abort_ends_the_run_and_leaves_complete_entries(self):
        self.mount()
        self.start()
        self.choose_target()
        self.ok_then_abort_at_once()
        present = [name for name in self.files if os.path.exists(os.path.join(self.target, name))]
        self.assertLess(len(present), len(self.files))
        for name in present:
            with open(os.path.join(self.target, name), "rb") as f:
                self.assertEqual(f.read(), self.files[name], name)
        self.leave_credits_then_quit()

    def next_box(self):
        """Waits for an error box or the credits; the window and its name."""
        deadline = time.time() + 60
        while time.time() < deadline:
            for window in self.screen.visible_windows():
                if self.screen.window_name(window) in ("Error", "Notify"):
                    return window, self.screen.window_name(window)
            time.sleep(0.05)
        raise AssertionError("neither an error box nor the credits")

    def error_boxes_until_credits(self):
        """Presses ok, then grabs and dismisses every error box up to the
        credits."""
        self.screen.click(*self.in_folder_selection(38, 284))
        boxes = []
        while True:
            box, name = self.next_box()
            if name == "Notify":
                return boxes
            time.sleep(0.3)  # let it settle and paint
            self.screen.save(os.path.join(self.folder, f"error-{len(boxes)}.png"))
            geometry = self.screen.geometry(box)
            boxes.append(self.screen.grab().region(geometry))
            self.screen.move(geometry[0] + geometry[2] // 2, geometry[1] + geometry[3] // 2)
            self.screen.key("Return")
            self.wait_gone(box)

    def wait_gone(self, window):
        """Waits for that window (the next box may bear the same name)."""
        deadline = time.time() + 10
        while window in self.screen.visible_windows():
            self.assertLess(time.time(), deadline, "box still up")
            time.sleep(0.05)

    def test_missing_volume_is_said_as_from_a_local_disk(self):
        os.remove(os.path.join(self.medium_source, "data.part2.rar"))
        # From a local disk first, the release's files back in their folder:
        # the same paths, so the same texts.
        os.rmdir(self.release)
        os.rename(self.medium_source, self.release)
        self.start()
        self.choose_target()
        local = self.error_boxes_until_credits()
        self.screen.click(*self.lower(290, 91))  # okie
        self.screen.wait_for_window("Notify", gone=True)
        self.quit_from_main_window_alone()
        os.rename(self.release, self.medium_source)
        os.makedirs(self.release)

        self.mount()
        self.start()
        self.choose_target()
        self.assertEqual(self.error_boxes_until_credits(), local)
        self.assertEqual(len(local), 2)
        self.leave_credits_then_quit()


if __name__ == "__main__":
    unittest.main()
