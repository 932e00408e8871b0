"""The release check: the archive tests whole, data.sfv matches the volumes,
and the installer's own extraction run unpacks exactly the source."""
import os
import secrets
import stat

from . import sfv
from .failures import failing_as
from .layout import TOOL_ENV
from .report import Progress, Refused
from .room import check_room, temporary_root, where
from .running import percent_of, run_tool


def test_archive(archive_path, files):
    """unrar t; it ends each file it tested with "OK"."""
    tested = 0

    def counted(piece):
        nonlocal tested
        if piece != b"OK":
            return None
        tested += 1
        return min(tested, files), files, "files"

    run_tool(["unrar", "t", "-idc", archive_path], Progress("[4/4] checking: unrar t"), counted,
             "the archive does not test whole (unrar)", env=TOOL_ENV)


def extract(tool, archive_path, folder, total_bytes):
    run_tool([tool, archive_path, folder, str(total_bytes)], Progress("[4/4] checking: the installer's extraction"),
             percent_of, "the installer's extraction failed")


def same_stream(stream, path):
    """Whether what stream yields is exactly the file at path."""
    with open(path, "rb") as f:
        while True:
            block = stream.read(1 << 20)
            if block != f.read(len(block) or 1):
                return False
            if not block:
                return True


def same_bytes(one, other):
    with open(one, "rb") as a:
        return same_stream(a, other)


def extracted_entries(extracted):
    found = {}
    for parent, folders, files in os.walk(extracted):
        for name in folders + files:
            path = os.path.join(parent, name)
            info = os.lstat(path)
            found[os.path.relpath(path, extracted)] = "folder" if stat.S_ISDIR(info.st_mode) else (
                info.st_size if stat.S_ISREG(info.st_mode) else "other")
    return found


def compare(source, expected, extracted):
    """The extracted tree holds exactly what the source does."""
    found = extracted_entries(extracted)
    missing = sorted(set(expected) - set(found))
    if missing:
        raise Refused(f"the check failed: {missing[0]} did not come out of the archive")
    extra = sorted(set(found) - set(expected))
    if extra:
        raise Refused(f"the check failed: {extra[0]} came out of the archive but is not in the source")
    progress = Progress("[4/4] checking: comparing with the source")
    for done, name in enumerate(sorted(expected), 1):
        if found[name] != expected[name]:
            raise Refused(f"the check failed: {name} came out as another kind or size")
        if expected[name] != "folder" and not same_bytes(os.path.join(source, name), os.path.join(extracted, name)):
            raise Refused(f"the check failed: {name} came out with other bytes")
        progress.show(done, len(expected), "entries")
    progress.finish()


def make_check_folder(root, leftovers):
    """A new folder of make-release's own below root, noted as made before
    it is."""
    while True:
        folder = os.path.join(root, "make-release-check-" + secrets.token_hex(4))
        try:
            leftovers.make_folder(folder, 0o700)
            return folder
        except FileExistsError:
            continue


def check(tool, source, expected, output, archive, leftovers):
    """Checks the release in output; expected is the source's entries."""
    files = sum(1 for v in expected.values() if v != "folder")
    test_archive(os.path.join(output, archive), files)
    with failing_as("cannot read the release in", output):
        sfv.verify(output, "[4/4] checking: data.sfv")
    root = temporary_root()
    with failing_as("cannot use", root, where(root)):
        check_room(root, expected)
        folder = make_check_folder(root, leftovers)
    extract(tool, os.path.join(output, archive), folder, sum(v for v in expected.values() if v != "folder"))
    with failing_as("cannot compare the source with its copy in", root, where(root)):
        compare(source, expected, folder)
    leftovers.remove_made(folder)
