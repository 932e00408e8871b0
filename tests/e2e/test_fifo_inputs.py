"""Named pipes where the program expects files: nothing waits on them."""
import os
import unittest

from harness import ReleaseCase


class NamedPipes(ReleaseCase):
    def setUp(self):
        super().setUp()
        # The folder list's rows below the test folder: content, release, target.
        os.makedirs(os.path.join(self.folder, "content"))
        self.target = os.path.join(self.folder, "target")
        os.makedirs(self.target)

    def test_install_ini_that_is_a_pipe_counts_as_missing(self):
        os.mkfifo(os.path.join(self.release, "install.ini"))
        # The main window comes up (no writer ever opens the pipe), with the
        # defaults, and still answers keys.
        self.start()
        self.screen.move(*self.at(60, 300))
        self.screen.key("Escape")
        self.assertEqual(self.wait_exit(), 0)

    def test_source_that_is_a_pipe_is_a_missing_archive(self):
        os.mkfifo(os.path.join(self.release, "data.rar"))
        self.write("install.ini", "[FLAGS]\nSOURCE=data.rar\n")
        self.start()
        self.choose_target()
        self.screen.click(*self.in_folder_selection(38, 284))  # ok
        self.dismiss_error_box("pipe-archive.png")
        # No progress window: the main window alone, and it still answers.
        self.quit_from_main_window_alone()


if __name__ == "__main__":
    unittest.main()
