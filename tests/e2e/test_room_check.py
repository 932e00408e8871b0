"""The room check before an installation, through the real windows onto
tmpfs destinations of a chosen size and number of files: a destination that
cannot take the release says so at once and gets nothing written; one that
can, installs."""
import os
import random
import shutil
import subprocess
import tempfile
import time
import unittest

from harness import BUILD, ReleaseCase, tree

BLOCK = 4096  # tmpfs hands out room in pages
HEADLESS = os.path.join(BUILD, "qvx_extract_archive")


def make_content(root):
    """A few files of random bytes (not packed smaller) in folders."""
    rnd = random.Random(27)
    sizes = {"game/data/one.bin": 700_000, "game/data/two.bin": 300_001, "game/readme.txt": 5_000,
             "game/empty.txt": 0, "game/saves/slot.dat": 1}
    for name, size in sizes.items():
        path = os.path.join(root, name)
        os.makedirs(os.path.dirname(path), exist_ok=True)
        with open(path, "wb") as f:
            f.write(rnd.randbytes(size))
    return sizes


def needed_bytes(sizes):
    """Each file in whole blocks, a block per folder."""
    folders = {os.path.dirname(name) for name in sizes} | {"game"}
    return sum(-(-size // BLOCK) * BLOCK for size in sizes.values()) + len(folders) * BLOCK


def in_megabytes(size, up):
    """A size as the room check says it in MB: one decimal, rounded up or
    down."""
    tenths = -(-size * 10 // (1 << 20)) if up else size * 10 // (1 << 20)
    return f"{tenths / 10:.1f} MB"


def short_of_bytes(folder, needed, free):
    return (f"Not enough room in {folder}: the installation needs {in_megabytes(needed, True)}, and "
            f"{in_megabytes(free, False)} is free.")


def short_of_files(folder, needed, free):
    return (f"Not enough room in {folder}: the installation needs room for {needed} files and folders, and "
            f"the file system can take {free} more.")


def mount_tmpfs(case, path, options):
    """A tmpfs at path (made), unmounted when the test ends, however it ends."""
    os.makedirs(path, exist_ok=True)
    subprocess.run(["mount", "-t", "tmpfs", "-o", options, "tmpfs", path], check=True)
    case.addCleanup(subprocess.run, ["umount", "-l", path], check=False)


@unittest.skipUnless(os.geteuid() == 0, "mounting a tmpfs needs root")
class RoomCheck(ReleaseCase):
    def setUp(self):
        super().setUp()
        self.content = os.path.join(self.folder, "content")
        self.sizes = make_content(self.content)
        self.needed = needed_bytes(self.sizes)
        subprocess.run(["rar", "a", "-ma5", "-m0", "-r", "-idq", "-y",
                        os.path.join(self.release, "data.rar"), "game"],
                       cwd=self.content, check=True, stdout=subprocess.DEVNULL)
        self.write("install.ini", "[FLAGS]\nTITLEMAIN=Room Test\nSOURCE=data.rar\n"
                                  "DEFAULTDIR=NewGame\n")
        self.target = os.path.join(self.folder, "target")

    def ok(self):
        self.screen.click(*self.in_folder_selection(38, 284))

    def refused(self, picture, sentence):
        """The warning box, with the warning icon and the sentence (its
        pixels those of the program's warning dialog with that text), its
        picture kept; once it is dismissed only the main window is left, and
        no progress or credits window came."""
        box = self.screen.wait_for_window("Warning")
        shown = self.box_picture(box)
        self.screen.save(os.path.join(self.folder, picture))
        x, y, w, h = shown[0]
        yellow = self.screen.grab().count((x, y, 60, h), lambda p: p[0] > 200 and p[1] > 160 and p[2] < 90)
        self.assertGreater(yellow, 50)
        self.screen.key("Return")
        self.screen.wait_for_window("Warning", gone=True)
        self.assertTrue(self.reference_box(sentence, "Warning") == shown,
                        f"the warning does not read: {sentence}")
        time.sleep(0.3)
        self.quit_from_main_window_alone()

    def test_too_small_says_so_and_writes_nothing(self):
        mount_tmpfs(self, self.target, f"size={self.needed - BLOCK}")
        self.start()
        self.choose_target()
        self.ok()
        self.refused("too-small.png", short_of_bytes(self.target, self.needed, self.needed - BLOCK))
        self.assertEqual(os.listdir(self.target), [])

    def test_just_big_enough_installs(self):
        mount_tmpfs(self, self.target, f"size={self.needed}")
        self.start()
        self.install_by_clicks(len([p for p in self.folder.split("/") if p]) + 3)
        self.assert_same_tree(self.content, self.target)

    def test_reinstall_over_a_complete_installation_on_room_for_one_copy(self):
        mount_tmpfs(self, self.target, f"size={self.needed}")
        self.start()
        row = len([p for p in self.folder.split("/") if p]) + 3
        self.install_by_clicks(row)
        self.assert_same_tree(self.content, self.target)
        # The list stays in target; ok again installs over the first copy.
        self.screen.click(*self.at(160, 442))
        self.screen.wait_for_window("Select installation directory..")
        time.sleep(0.3)
        self.ok()
        self.screen.wait_for_window("Notify", timeout=60)
        time.sleep(0.3)
        self.screen.click(*self.lower(290, 91))
        self.screen.wait_for_window("Notify", gone=True)
        self.assert_same_tree(self.content, self.target)

    def test_too_few_files_says_so(self):
        # Room to spare, but for four files and folders only (the tmpfs's own
        # root folder takes one of them).
        mount_tmpfs(self, self.target, f"size={4 * self.needed},nr_inodes=5")
        self.start()
        self.choose_target()
        self.ok()
        self.refused("too-few-files.png", short_of_files(self.target, len(self.sizes) + 3, 4))
        self.assertEqual(os.listdir(self.target), [])

    def test_folder_made_just_before(self):
        mount_tmpfs(self, self.target, f"size={self.needed - BLOCK}")
        self.start()
        self.choose_target()
        self.screen.click(*self.in_folder_selection(100, 284))  # makedir
        self.screen.wait_for_window("Form5")
        time.sleep(0.3)
        self.screen.click(*self.lower(38, 104))  # ok: "NewGame"
        self.screen.wait_for_window("Form5", gone=True)
        time.sleep(0.3)
        made = os.path.join(self.target, "NewGame")
        self.assertTrue(os.path.isdir(made))
        # The check is made on the new folder, as it is chosen.
        self.ok()
        self.refused("made-folder.png", short_of_bytes(made, self.needed, self.needed - BLOCK))
        self.assertEqual(os.listdir(made), [])


@unittest.skipUnless(os.geteuid() == 0, "mounting a tmpfs needs root")
class HeadlessRoomCheck(unittest.TestCase):
    """qvx_extract_archive checks as the installer does, with its words."""

    def setUp(self):
        self.folder = tempfile.mkdtemp(prefix="qvx-e2e-")
        self.addCleanup(shutil.rmtree, self.folder, ignore_errors=True)
        content = os.path.join(self.folder, "content")
        self.sizes = make_content(content)
        self.archive = os.path.join(self.folder, "data.rar")
        subprocess.run(["rar", "a", "-ma5", "-m0", "-r", "-idq", "-y", self.archive, "game"],
                       cwd=content, check=True, stdout=subprocess.DEVNULL)
        self.target = os.path.join(self.folder, "target")

    def run_headless(self):
        return subprocess.run([HEADLESS, self.archive, self.target], capture_output=True, text=True)

    def test_short_of_room_refused_with_the_installers_sentence(self):
        mount_tmpfs(self, self.target, f"size={needed_bytes(self.sizes) - BLOCK}")
        result = self.run_headless()
        self.assertEqual(result.returncode, 1)
        self.assertEqual(result.stdout, "")
        needed = needed_bytes(self.sizes)
        self.assertEqual(result.stderr, short_of_bytes(self.target, needed, needed - BLOCK) + "\n")
        self.assertEqual(os.listdir(self.target), [])

    def test_too_few_files_refused(self):
        mount_tmpfs(self, self.target, f"size={4 * needed_bytes(self.sizes)},nr_inodes=5")
        result = self.run_headless()
        self.assertEqual(result.returncode, 1)
        entries = len(self.sizes) + 3  # the files and the folders game, data, saves
        self.assertEqual(result.stderr, short_of_files(self.target, entries, 4) + "\n")
        self.assertEqual(os.listdir(self.target), [])

    def test_just_big_enough_extracts(self):
        mount_tmpfs(self, self.target, f"size={needed_bytes(self.sizes)}")
        result = self.run_headless()
        self.assertEqual((result.returncode, result.stderr), (0, ""))
        self.assertEqual(tree(self.target), tree(os.path.join(self.folder, "content")))


if __name__ == "__main__":
    unittest.main()
