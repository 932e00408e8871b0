"""scripts/make-release --artwork and --preview: the release's program shows
the maker's picture in its artwork area, keeps the title area and the plates
of the default artwork, installs as before, and the preview is the window it
shows; pictures it cannot use are refused with one line and nothing made."""
import os
import shutil
import struct
import subprocess
import unittest
import zlib

from harness import BUILD, PROGRAM, ReleaseCase, subfolder_row
from test_make_release import MAKE_RELEASE, ROOT, listing, make_source

WINDOW_W, WINDOW_H = 511, 462
TITLE_ROWS = range(0, 37)  # the title area, down to the rule under it
PLATE_ROWS = range(421, WINDOW_H)  # the rule above the plates, the plates, the frame
AREA = (1, 37, 509, 384)  # the artwork area: x, y, width, height

RED, BLUE, GREEN, YELLOW, BLACK = (210, 40, 40), (40, 70, 200), (50, 180, 70), (230, 200, 40), (0, 0, 0)


def png(width, height, colour_at, alpha=False):
    """A PNG of 8-bit RGB (or RGBA) pixels, colour_at(x, y) giving each."""
    channels = 4 if alpha else 3
    rows = b"".join(b"\0" + b"".join(bytes(colour_at(x, y)) for x in range(width)) for y in range(height))

    def chunk(kind, data):
        return struct.pack(">I", len(data)) + kind + data + struct.pack(">I", zlib.crc32(kind + data))
    header = struct.pack(">IIBBBBB", width, height, 8, 6 if channels == 4 else 2, 0, 0, 0)
    return (b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", header) + chunk(b"IDAT", zlib.compress(rows)) +
            chunk(b"IEND", b""))


def huge_png(width, height):
    """A whole black PNG of one bit per pixel: a picture of width x height
    pixels in a small file."""
    row = b"\0" * (1 + (width + 7) // 8)
    packer = zlib.compressobj(9)
    data = b"".join(packer.compress(row) for _ in range(height)) + packer.flush()

    def chunk(kind, content):
        return struct.pack(">I", len(content)) + kind + content + struct.pack(">I", zlib.crc32(kind + content))
    header = struct.pack(">IIBBBBB", width, height, 1, 0, 0, 0, 0)
    return b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", header) + chunk(b"IDAT", data) + chunk(b"IEND", b"")


def test_picture(x, y):
    """400 x 200: a yellow band along the top, red left and blue right half,
    a green square in the middle."""
    if y < 20:
        return YELLOW
    if 170 <= x < 230 and 70 <= y < 130:
        return GREEN
    return RED if x < 200 else BLUE


# Where a point of the 400 x 200 test picture lands in the window: scaled by
# 509 / 400 to 509 x 254 and centred in the artwork area (rows 102-355).
def in_window(x, y):
    return 1 + x * 509 // 400, 102 + y * 254 // 200


# (what, point in the window, colour)
SHAPES = [
    ("yellow band", in_window(100, 8), YELLOW),
    ("red half", in_window(60, 150), RED),
    ("blue half", in_window(340, 60), BLUE),
    ("green square", in_window(200, 100), GREEN),
    ("black above the picture", (255, 60), BLACK),
    ("black just above the picture", (255, 99), BLACK),
    ("black below the picture", (255, 400), BLACK),
]


def with_orientation(jpeg, value):
    """The JPEG with an EXIF orientation tag (6: to be shown turned a
    quarter to the right) in an APP1 segment right after its start."""
    tiff = (b"MM\0*" + struct.pack(">IH", 8, 1) + struct.pack(">HHIHH", 0x0112, 3, 1, value, 0) +
            struct.pack(">I", 0))
    segment = b"Exif\0\0" + tiff
    return jpeg[:2] + b"\xff\xe1" + struct.pack(">H", len(segment) + 2) + segment + jpeg[2:]


def rgb_pixels(path):
    """(width, height, RGB bytes) of a picture file, read with ImageMagick."""
    size = subprocess.run(["identify", "-format", "%w %h", path], capture_output=True, text=True, check=True)
    width, height = map(int, size.stdout.split())
    data = subprocess.run(["convert", path, "-depth", "8", "rgb:-"], capture_output=True, check=True).stdout
    return width, height, data


def close_to(colour, expected, tolerance):
    return all(abs(a - b) <= tolerance for a, b in zip(colour, expected))


class ReleaseFace(ReleaseCase):
    def setUp(self):
        super().setUp()
        shutil.rmtree(self.release)
        self.source = os.path.join(self.folder, "source")
        make_source(self.source)
        # The pictures lie in the test folder itself: the folder list shows
        # seven rows, and "target" must be among them.
        self.pictures = self.folder
        self.scratch = os.path.join(self.folder, "scratch")
        os.makedirs(self.scratch)

    def picture(self, name, data):
        path = os.path.join(self.pictures, name)
        with open(path, "wb") as f:
            f.write(data)
        return path

    def make_release(self, *args):
        env = {**os.environ, "QVX_BUILD_DIR": BUILD, "TMPDIR": self.scratch}
        return subprocess.run([MAKE_RELEASE, self.source, *args], cwd=self.pictures, env=env,
                              capture_output=True, text=True)

    def window_shot(self):
        """The main window's pixels as the screen shows them, row by row."""
        shot = self.screen.grab()
        ox, oy = self.origin
        return [[shot.pixel(ox + x, oy + y) for x in range(WINDOW_W)] for y in range(WINDOW_H)]

    def test_release_shows_the_picture_keeps_the_skin_and_installs_as_before(self):
        artwork = self.picture("face.png", png(400, 200, test_picture))
        preview = os.path.join(self.folder, "preview.png")
        result = self.make_release(self.release, "--title", "Face & Co", "--subtitle", "Release 2.0",
                                   "--artwork", "face.png", "--preview", preview)
        self.assertEqual(result.returncode, 0, result.stderr + result.stdout[-3000:])
        self.assertIn(f"the preview of its main window is in {preview}", result.stdout)
        self.assertEqual(os.listdir(self.scratch), [])
        # The picture went into the release's copy of the program only.
        with open(os.path.join(ROOT, "resources", "MainPicture.bmp"), "rb") as f:
            default = f.read()
        for program, holds in ((PROGRAM, 1), (os.path.join(BUILD, "demo-release", "qvx-installer"), 1),
                               (os.path.join(self.release, "qvx-installer"), 0)):
            with open(program, "rb") as f:
                self.assertEqual(f.read().count(default), holds, program)

        target = os.path.join(self.folder, "target")
        os.makedirs(target)
        self.start()
        shown = self.window_shot()
        width, height, data = rgb_pixels(preview)
        self.assertEqual((width, height), (WINDOW_W, WINDOW_H))
        previewed = [[tuple(data[(y * width + x) * 3:(y * width + x) * 3 + 3]) for x in range(width)]
                     for y in range(height)]
        self.assertTrue(previewed == shown, "the preview differs from the window the program shows")

        for what, (x, y), colour in SHAPES:
            with self.subTest(shape=what):
                self.assertTrue(close_to(shown[y][x], colour, 4), f"{shown[y][x]} at {(x, y)}, not {colour}")
        ax, ay, aw, ah = AREA
        colours = {shown[y][x] for y in range(ay, ay + ah) for x in range(ax, ax + aw)}
        self.assertLessEqual(len(colours), 16)

        self.install_by_clicks(subfolder_row(self.folder, self.folder, "target"))
        self.screen.move(*self.at(250, 200))
        self.screen.key("Escape")
        self.assertEqual(self.wait_exit(), 0)
        self.assert_same_tree(self.source, target)

        # The build's program, with the same install.ini, shows the default
        # artwork: the title area, the plates and the frame are the same.
        self.release = os.path.join(self.folder, "plain")
        os.makedirs(self.release)
        shutil.copy(os.path.join(self.folder, "release", "install.ini"), self.release)
        shutil.copy(PROGRAM, self.release)
        self.start()
        default = self.window_shot()
        for y in list(TITLE_ROWS) + list(PLATE_ROWS):
            self.assertEqual(shown[y], default[y], f"row {y}")
        for y in range(WINDOW_H):
            self.assertEqual((shown[y][0], shown[y][510]), (default[y][0], default[y][510]), f"frame, row {y}")

    def test_pictures_in_other_forms(self):
        """A JPEG, one to be shown turned, a PNG with transparent parts (the
        black background shows through) and the smallest picture taken, each
        seen in the preview."""
        self.picture("face.png", png(400, 200, test_picture))
        subprocess.run(["convert", "face.png", "-quality", "95", "face.jpg"], cwd=self.pictures, check=True)
        with open(os.path.join(self.pictures, "face.jpg"), "rb") as f:
            self.picture("turned.jpg", with_orientation(f.read(), 6))
        self.picture("clear.png", png(400, 200, lambda x, y: (*test_picture(x, y), 0 if x < 200 else 255),
                                      alpha=True))
        self.picture("small.png", png(16, 16, lambda x, y: GREEN))
        # (case, picture, [(window point, colour, tolerance)])
        cases = [
            ("JPEG", "face.jpg", [(in_window(60, 150), RED, 24), (in_window(200, 100), GREEN, 24),
                                  ((255, 60), BLACK, 0)]),
            # Turned upright it stands 200 x 400: scaled to 192 x 384 from x
            # 159, the yellow band on the right, red above blue.
            ("JPEG tagged to be shown turned", "turned.jpg", [((341, 133), YELLOW, 24), ((216, 133), RED, 24),
                                                              ((216, 325), BLUE, 24), ((100, 200), BLACK, 0)]),
            ("transparent left half", "clear.png", [(in_window(60, 150), BLACK, 0),
                                                    (in_window(340, 60), BLUE, 4)]),
            ("16 x 16, scaled up to the area's height", "small.png", [((255, 200), GREEN, 4),
                                                                    ((40, 200), BLACK, 0)]),
        ]
        for name, picture, points in cases:
            with self.subTest(case=name):
                output = os.path.join(self.folder, "out-" + picture)
                preview = os.path.join(output, "preview.png")  # in the release, made on the way
                result = self.make_release(output, "--artwork", picture, "--preview", preview)
                self.assertEqual(result.returncode, 0, result.stderr + result.stdout[-3000:])
                width, _, data = rgb_pixels(preview)
                for (x, y), colour, tolerance in points:
                    pixel = tuple(data[(y * width + x) * 3:(y * width + x) * 3 + 3])
                    self.assertTrue(close_to(pixel, colour, tolerance), f"{pixel} at {(x, y)}, not {colour}")

    def test_bad_pictures_get_one_line_and_leave_nothing(self):
        valid = png(40, 30, test_picture)
        self.picture("text.png", b"not a picture\n")
        self.picture("cut.png", valid[:len(valid) // 2])
        self.picture("narrow.png", png(15, 40, test_picture))
        self.picture("low.png", png(40, 15, test_picture))
        self.picture("good.png", valid)
        damaged = bytearray(valid)
        damaged[valid.index(b"IDAT") + 20] ^= 0x5A
        self.picture("damaged.png", bytes(damaged))
        self.picture("whole.png", png(400, 200, test_picture))
        subprocess.run(["convert", "whole.png", "whole.jpg"], cwd=self.pictures, check=True)
        with open(os.path.join(self.pictures, "whole.jpg"), "rb") as f:
            jpeg = f.read()
        self.picture("cut.jpg", jpeg[:len(jpeg) // 2])
        self.picture("huge.png", huge_png(20000, 20000))
        self.picture("existing.png", b"someone's picture")
        os.makedirs(os.path.join(self.pictures, "folder.png"))
        output = os.path.join(self.folder, "out")
        # (case, arguments, what the line must say)
        cases = [
            ("missing picture", ["--artwork", "absent.png"], "absent.png not found"),
            ("a folder", ["--artwork", "folder.png"], "folder.png is not a file"),
            ("text, not a picture", ["--artwork", "text.png"], "text.png cannot be read"),
            ("PNG cut short", ["--artwork", "cut.png"], "cut.png is damaged or cut short"),
            ("JPEG cut short", ["--artwork", "cut.jpg"], "cut.jpg is damaged or cut short"),
            ("PNG whose data is damaged", ["--artwork", "damaged.png"], "damaged.png is damaged or cut short"),
            ("a picture too large to decode", ["--artwork", "huge.png"],
             "huge.png is 20000 x 20000 pixels, too large to decode safely; the largest taken is 64 megapixels"),
            ("preview onto an existing file", ["--preview", "existing.png"],
             "--preview existing.png exists; make-release does not replace it"),
            ("narrower than 16", ["--artwork", "narrow.png"], "15 x 40 pixels"),
            ("lower than 16", ["--artwork", "low.png"], "40 x 15 pixels"),
            ("preview into a missing folder", ["--artwork", "good.png", "--preview", "absent/p.png"],
             "does not exist"),
            ("preview onto a folder", ["--preview", "folder.png"], "is a folder"),
        ]
        before = listing(self.folder)
        for name, args, expected in cases:
            with self.subTest(case=name):
                result = self.make_release(output, *args)
                self.assertNotEqual(result.returncode, 0)
                lines = result.stderr.splitlines()
                self.assertEqual(len(lines), 1, result.stderr)
                self.assertTrue(lines[0].startswith("make-release: "), lines[0])
                self.assertIn(expected, lines[0])
                self.assertEqual(listing(self.folder), before)


if __name__ == "__main__":
    unittest.main()
