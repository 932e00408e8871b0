"""Room in the temporary folder for the check, which extracts the whole
release there."""
import errno
import os

from .report import Refused, size_text

# Beyond the files' own blocks the extraction needs a little more: ext2/3
# take one block of pointers per 1024 data blocks (ext4's extent trees far
# less), so 1/512 of the data covers them twice over; the fixed part leaves
# room for what else writes to the folder meanwhile.
MARGIN_SHARE = 512
MARGIN_FIXED = 1 << 20


def temporary_root():
    """Where the check's temporary folder goes: TMPDIR, as the README says,
    taken as given (a TMPDIR that cannot be used is said, not swapped for
    another folder)."""
    return os.environ.get("TMPDIR") or "/tmp"


def where(folder):
    return f"the temporary folder {folder}" + (" (TMPDIR)" if os.environ.get("TMPDIR") else "")


def bytes_needed(entries, block):
    """What extracting entries takes on a file system of this block size:
    each file whole blocks, each folder a block, and the margin."""
    data = sum(-(-size // block) * block for size in entries.values() if size != "folder")
    folders = sum(1 for size in entries.values() if size == "folder")
    return data + (folders + 1) * block + data // MARGIN_SHARE + MARGIN_FIXED


def check_room(folder, entries):
    """Refuses when folder cannot take the extraction of entries: when it is
    no folder (the OSError of opening it), it cannot be written to, or it
    has less room than entries need, in bytes or in files and folders."""
    with os.scandir(folder):
        pass
    info = os.statvfs(folder)
    if info.f_flag & os.ST_RDONLY:
        raise OSError(errno.EROFS, os.strerror(errno.EROFS), folder)
    if not os.access(folder, os.W_OK | os.X_OK):
        raise PermissionError(errno.EACCES, os.strerror(errno.EACCES), folder)
    # root may use the blocks a file system keeps back from other users
    blocks = info.f_bfree if os.geteuid() == 0 else info.f_bavail
    free, needed = blocks * info.f_frsize, bytes_needed(entries, info.f_frsize)
    hint = "set TMPDIR to a folder with more room"
    if free < needed:
        raise Refused(f"the check needs {size_text(needed)} in {where(folder)}, which has "
                      f"{size_text(free)} free; {hint}")
    nodes = info.f_ffree if os.geteuid() == 0 else info.f_favail
    # a file system without a count of files and folders reports none at all
    if info.f_files and nodes < len(entries) + 1:
        raise Refused(f"the check needs room for {len(entries) + 1} files and folders in {where(folder)}, "
                      f"which has room for {nodes}; {hint}")
