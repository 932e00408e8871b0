"""data.sfv: the CRC-32 of each archive volume in the simple file
verification form any SFV tool reads: comment lines starting with ";", then
one "name CRC" line per volume, the CRC as 8 upper-case hex digits. Lines end
in CR LF, as the checkers on every system read them."""
import os
import re
import zlib

from .layout import CHECKSUMS, volumes
from .report import Progress, Refused

BLOCK = 1 << 20
LINE = re.compile(rb"^(.+?)[ \t]+([0-9A-Fa-f]{8})$")
HEADER = b"; CRC-32 of each archive volume of this release, for any SFV checker\r\n"


def crc_of_files(folder, names, progress):
    """name -> CRC-32 of each file, progress shown in bytes."""
    total = sum(os.path.getsize(os.path.join(folder, name)) for name in names)
    crcs, done = {}, 0
    for name in names:
        crc = 0
        with open(os.path.join(folder, name), "rb") as f:
            while block := f.read(BLOCK):
                crc = zlib.crc32(block, crc)
                done += len(block)
                progress.show(done, total)
        crcs[name] = crc
    progress.finish()
    return crcs


def write(folder, step):
    """Writes data.sfv for the volumes in folder."""
    names = volumes(folder)
    crcs = crc_of_files(folder, names, Progress(step))
    lines = [HEADER] + [b"%s %08X\r\n" % (os.fsencode(name), crcs[name]) for name in names]
    with open(os.path.join(folder, CHECKSUMS), "wb") as f:
        f.write(b"".join(lines))


def read(path):
    """name -> CRC of each line of an SFV file, in its order."""
    listed = {}
    with open(path, "rb") as f:
        for number, line in enumerate(f.read().splitlines(), 1):
            if not line.strip() or line.startswith(b";"):
                continue
            if not (m := LINE.match(line.rstrip())):
                raise Refused(f"{path} line {number} is not a \"name CRC\" line")
            listed[os.fsdecode(m.group(1))] = int(m.group(2), 16)
    return listed


def verify(folder, step):
    """data.sfv lists every volume in folder, and nothing else, with the
    CRC-32 the volume has as it lies there."""
    listed = read(os.path.join(folder, CHECKSUMS))
    names = volumes(folder)
    if unlisted := [name for name in names if name not in listed]:
        raise Refused(f"the check failed: {CHECKSUMS} does not list {unlisted[0]}")
    if absent := [name for name in listed if name not in names]:
        raise Refused(f"the check failed: {CHECKSUMS} lists {absent[0]}, which is not in the release")
    crcs = crc_of_files(folder, names, Progress(step))
    if wrong := [name for name in names if crcs[name] != listed[name]]:
        raise Refused(f"the check failed: {wrong[0]} does not have the CRC-32 {CHECKSUMS} gives "
                      f"({listed[wrong[0]]:08X}; it has {crcs[wrong[0]]:08X})")
