"""A named pipe in place of a later volume: the run says it is missing and
ends, where the library would have waited on the pipe for good."""
import os
import random
import subprocess
import unittest

from harness import ReleaseCase


class PipeVolume(ReleaseCase):
    def setUp(self):
        super().setUp()
        # The folder list's rows below the test folder: content, release, target.
        content = os.path.join(self.folder, "content")
        os.makedirs(content)
        with open(os.path.join(content, "big.bin"), "wb") as f:
            f.write(random.Random(15).randbytes(100 * 1024))
        subprocess.run(["rar", "a", "-ma5", "-m0", "-v40k", "-idq", "-y",
                        os.path.join(self.release, "data.rar"), "big.bin"],
                       cwd=content, check=True, stdout=subprocess.DEVNULL)
        self.target = os.path.join(self.folder, "target")
        os.makedirs(self.target)
        self.write("install.ini", "[FLAGS]\nSOURCE=data.part1.rar\n")

    def test_pipe_in_place_of_part_two_is_a_missing_volume(self):
        part2 = os.path.join(self.release, "data.part2.rar")
        os.remove(part2)
        os.mkfifo(part2)
        self.start()
        self.choose_target()
        self.screen.click(*self.in_folder_selection(38, 284))  # ok
        self.dismiss_error_box("pipe-volume.png")
        # The run ends: the progress window closes and the credits follow.
        self.screen.wait_for_window("Notify", timeout=30)
        self.screen.click(*self.lower(290, 91))  # okie
        self.screen.wait_for_window("Notify", gone=True)
        self.assertEqual(os.listdir(self.target), [])
        self.quit_from_main_window_alone()


if __name__ == "__main__":
    unittest.main()
