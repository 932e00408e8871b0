"""Every message box stands centred on the screen at the size it is shown at."""
import os
import time
import unittest

from harness import SCREEN_H, SCREEN_W, ReleaseCase

TITLE = "QVX-Installer v1.0"


class MessageBoxes(ReleaseCase):
    def box(self, name):
        """Waits for a box of that window name other than the main window."""
        deadline = time.time() + 10
        while time.time() < deadline:
            found = [w for w in self.screen.visible_windows()
                     if w != self.main and self.screen.window_name(w) == name]
            if found:
                time.sleep(0.3)  # let it settle where it stays
                return found[0]
            time.sleep(0.05)
        raise AssertionError(f"no {name!r} box")

    def assert_centred_then_dismiss(self, box, picture):
        self.screen.save(os.path.join(self.folder, picture))
        x, y, w, h = self.screen.geometry(box)
        self.assertGreater(w, 100)
        # Twice the offset of the box's centre from the screen's centre: an
        # odd size leaves half a pixel either way.
        self.assertLessEqual(abs(2 * x + w - SCREEN_W), 1, (x, y, w, h))
        self.assertLessEqual(abs(2 * y + h - SCREEN_H), 1, (x, y, w, h))
        self.screen.move(x + w // 2, y + h // 2)
        self.screen.key("Return")
        deadline = time.time() + 10
        while box in self.screen.visible_windows():
            self.assertLess(time.time(), deadline, "box still up")
            time.sleep(0.05)

    def choose_start_folder(self):
        """install, then the folder selection window as it opens (on the
        program's current folder)."""
        self.screen.click(*self.at(160, 442))
        self.screen.wait_for_window("Select installation directory..")
        time.sleep(0.3)

    def test_failure_report_and_error_box(self):
        # A text file that exists but that the program may not read (as root
        # it runs as an ordinary user for this, since root reads anything).
        os.chmod(self.write("held.nfo", "secret"), 0)
        self.write("install.ini", "[FLAGS]\nNFOFILE=held.nfo\nSOURCE=absent.rar\n")
        self.start(user=65534 if os.geteuid() == 0 else None)

        self.screen.click(*self.at(259, 442))  # .nfo
        self.assert_centred_then_dismiss(self.box(TITLE), "failure-report.png")

        self.choose_start_folder()
        self.screen.click(*self.in_folder_selection(38, 284))  # ok
        self.assert_centred_then_dismiss(self.box("Error"), "error.png")

    def test_warning_box(self):
        # The suggested new folder exists already where the list opens.
        self.write("install.ini", "[FLAGS]\nDEFAULTDIR=release\n")
        self.start()
        self.choose_start_folder()
        self.screen.click(*self.in_folder_selection(100, 284))  # makedir
        self.screen.wait_for_window("Form5")
        time.sleep(0.3)
        self.screen.click(*self.lower(38, 104))  # ok
        self.assert_centred_then_dismiss(self.box("Warning"), "warning.png")


if __name__ == "__main__":
    unittest.main()
