"""An archive whose main header is missing or damaged is said to have its
header broken, and nothing is written; an archive that really holds no
entries still installs in silence."""
import os
import struct
import subprocess
import unittest
import zlib

from harness import ReleaseCase

RAR5_SIGNATURE = b"Rar!\x1a\x07\x01\x00"
RAR4_SIGNATURE = b"Rar!\x1a\x07\x00"


def vint(data, at):
    """A RAR 5 variable-length number at data[at]: its value and the offset after it."""
    value = shift = 0
    while True:
        byte = data[at]
        at += 1
        value |= (byte & 0x7F) << shift
        shift += 7
        if not byte & 0x80:
            return value, at


def rar5_blocks(data):
    """(start, header start, header end, end, type) of each block."""
    blocks, at = [], len(RAR5_SIGNATURE)
    while at < len(data):
        size, header = vint(data, at + 4)
        kind, field = vint(data, header)
        flags, field = vint(data, field)
        if flags & 1:
            _, field = vint(data, field)
        extent = vint(data, field)[0] if flags & 2 else 0
        blocks.append((at, header, header + size, header + size + extent, kind))
        at = header + size + extent
    return blocks


def with_first_block_type(data, kind):
    """The first block given another type, its CRC32 made to match."""
    start, header, end, _, _ = rar5_blocks(data)[0]
    fields = data[start + 4:header] + bytes([kind]) + data[header + 1:end]
    return data[:start] + struct.pack("<I", zlib.crc32(fields)) + fields + data[end:]


def rar4_end_block_first():
    """A RAR 4 archive whose first block is an end-of-archive block."""
    fields = bytes([0x7B]) + struct.pack("<HH", 0x4000, 7)
    return RAR4_SIGNATURE + struct.pack("<H", zlib.crc32(fields) & 0xFFFF) + fields


class MainHeader(ReleaseCase):
    def setUp(self):
        super().setUp()
        # The folder list's rows below the test folder: content, release, target.
        self.content = os.path.join(self.folder, "content")
        os.makedirs(self.content)
        with open(os.path.join(self.content, "comment.txt"), "w") as f:
            f.write("release comment\n")
        for name in ("a.txt", "b.bin"):
            with open(os.path.join(self.content, name), "wb") as f:
                f.write(name.encode() * 5000)
        subprocess.run(["rar", "a", "-ma5", "-qo-", "-idq", "-y", "-zcomment.txt",
                        os.path.join(self.folder, "whole.rar"), "a.txt", "b.bin"],
                       cwd=self.content, check=True, stdout=subprocess.DEVNULL)
        with open(os.path.join(self.folder, "whole.rar"), "rb") as f:
            self.whole = f.read()
        self.target = os.path.join(self.folder, "target")
        os.makedirs(self.target)
        self.write("install.ini", "[FLAGS]\nSOURCE=data.rar\n")

    def install(self, archive):
        self.write("data.rar", archive)
        self.start()
        self.choose_target()
        self.screen.click(*self.in_folder_selection(38, 284))  # ok

    def close_credits(self):
        self.screen.wait_for_window("Notify", timeout=30)
        self.screen.click(*self.lower(290, 91))  # okie
        self.screen.wait_for_window("Notify", gone=True)

    def test_missing_or_damaged_main_header_is_said_and_nothing_is_written(self):
        main = rar5_blocks(self.whole)[0]
        damaged = bytearray(self.whole)
        damaged[main[0]] ^= 0x01
        cases = {
            "service-block-first": with_first_block_type(self.whole, 3),
            "main-header-taken-out": self.whole[:main[0]] + self.whole[main[3]:],
            "main-header-damaged": bytes(damaged),
            "rar4-end-block-first": rar4_end_block_first(),
        }
        for name, archive in cases.items():
            with self.subTest(name):
                self.install(archive)
                self.dismiss_error_box(f"{name}.png")
                # The run has ended as a failed open ends: the progress
                # window waits for the user, and abort leads to the credits.
                self.screen.wait_for_window("Installing")
                self.screen.click(*self.lower(289, 91))  # abort
                self.close_credits()
                self.assertEqual(os.listdir(self.target), [])
                self.quit_from_main_window_alone()

    def test_archive_without_entries_installs_in_silence(self):
        # Only the comment is left: the main header is whole.
        blocks = rar5_blocks(self.whole)
        archive = self.whole
        for start, _, _, end, kind in reversed(blocks):
            if kind == 2:  # a file block
                archive = archive[:start] + archive[end:]
        self.install(archive)
        self.close_credits()
        names = [self.screen.window_name(w) for w in self.screen.visible_windows()]
        self.assertNotIn("Error", names)
        self.assertEqual(os.listdir(self.target), [])
        self.quit_from_main_window_alone()


if __name__ == "__main__":
    unittest.main()
