"""What the progress window paints, frame by frame, as the X server sees it:
every repaint of the window is captured (through the server's damage
reports) from the start of a run to its end."""
import os
import struct
import subprocess
import time
import unittest

from harness import ROW, ReleaseCase

FIRST_ENTRY = "a_first_entry_with_a_rather_long_name.bin"


def read_frames(path):
    frames = []
    with open(path, "rb") as f:
        while header := f.read(8):
            width, height = struct.unpack("<II", header)
            pixels = struct.unpack(f"<{width * height}I", f.read(4 * width * height))
            frames.append((width, pixels))
    return frames


def count(frame, rect, predicate):
    width, pixels = frame
    x0, y0, w, h = rect
    return sum(1 for y in range(y0, y0 + h) for x in range(x0, x0 + w)
               if predicate(pixels[y * width + x]))


def dark(p):
    return ((p >> 16) & 255) + ((p >> 8) & 255) + (p & 255) < 200


def white(p):
    return p == 0xFFFFFF


def painted(frame):
    """The window shows its own picture (its light grey frame), not yet what
    lay beneath it before its first paint."""
    width, pixels = frame
    return pixels[50 * width] == 0xC0C0C0


# Where "Installing" ends in the title strip ("Done!" is shorter), and past
# it, where only a volume's name ("Installing - (data.part1.rar)") draws.
# Past the end of the first "Filename:": only an entry name longer than it.
TITLE_END = (50, 6, 20, 15)
TITLE_TAIL = (80, 6, 150, 15)
ENTRY_TAIL = (130, 44, 180, 15)


def title_is_installing(frame):
    return count(frame, TITLE_END, dark) > 10 and count(frame, TITLE_TAIL, dark) == 0


class ProgressFrames(ReleaseCase):
    def setUp(self):
        super().setUp()
        content = os.path.join(self.folder, "content")
        os.makedirs(content)
        with open(os.path.join(content, FIRST_ENTRY), "wb") as f:
            f.write(os.urandom(48 * 1024 * 1024))
        subprocess.run(["rar", "a", "-ma5", "-m0", "-v20m", "-idq", "-y",
                        os.path.join(self.release, "data.rar"), FIRST_ENTRY],
                       cwd=content, check=True)
        os.makedirs(os.path.join(self.folder, "target"))
        self.write("install.ini", "[FLAGS]\nSOURCE=data.part1.rar\n")

    def test_no_frame_shows_an_entry_name_beside_a_title_replaced_before_it(self):
        self.start()
        self.screen.click(*self.at(160, 442))  # install
        self.screen.wait_for_window("Select installation directory..")
        time.sleep(0.3)
        # Rows: "/", the folders on the way to the test folder, then its
        # sub-folders content, release, target.
        depth = len([p for p in self.folder.split("/") if p])
        self.screen.click(*self.at(145 + 60, 93 + 64 + (depth + 3) * ROW + 8))
        self.screen.xdotool("click", "--repeat", "2", "--delay", "60", "1")
        time.sleep(0.3)
        frames_path = os.path.join(self.folder, "frames.bin")
        probe = self.probe("frames", frames_path)
        self.screen.click(*self.at(145 + 38, 93 + 284))  # ok
        self.assertEqual(probe.wait(60), 0)

        frames = [f for f in read_frames(frames_path) if painted(f)]
        with_entry = [f for f in frames if count(f, ENTRY_TAIL, white) > 10]
        self.assertTrue(with_entry, "no frame showed the entry name")
        for index, frame in enumerate(with_entry):
            with self.subTest(frame=index):
                self.assertFalse(title_is_installing(frame),
                                 "entry name shown beside the title \"Installing\"")
        self.assertTrue(os.path.exists(os.path.join(self.folder, "target", FIRST_ENTRY)))


if __name__ == "__main__":
    unittest.main()
