"""The release as an ISO 9660 disc image (--iso FILE.iso), made with xorriso:
Rock Ridge keeps the modes (the program's execute bit), long names and
links; Joliet gives the names to systems that read no Rock Ridge. The image's
root is the release folder's contents, so a desktop finds autorun.sh at the
medium's root. Before the done line the image is read back with another
reader (libarchive's bsdtar) and must hold exactly the release folder's
files, bytes and modes."""
import errno
import os
import stat
import subprocess
import tarfile
import tempfile
import unicodedata

from .checking import same_stream
from .failures import failing_as
from .report import Progress, Refused, size_text
from .running import ToolFailed, describe_exit, first_message, run_tool, stop

# ISO 9660's volume identifier: at most 32 d-characters (A-Z, 0-9, "_").
LABEL_LIMIT = 32
D_CHARACTERS = frozenset("ABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789_")
FALLBACK_LABEL = "RELEASE"
BLOCK = 2048  # bytes of an ISO 9660 block
# Beyond xorriso's own count: the 32 blocks it leaves before the image, and
# room for what else writes to the folder meanwhile.
IMAGE_MARGIN = 64 * BLOCK + (1 << 20)
# What xorriso stores beside each file and folder (its directory records
# and Rock Ridge and Joliet entries), for the estimate before the build.
ENTRY_ALLOWANCE = 2 * BLOCK

XORRISO_OPTIONS = ["-report_about", "UPDATE", "-abort_on", "FAILURE", "-return_with", "SORRY", "32"]
XORRISO_TREE = ["-joliet", "on", "-compliance", "joliet_long_names"]


def volume_label(title, fallback_name):
    """The image's volume label: the title (or, without one, the name of the
    output folder) in upper case, letters without their accents, each run of
    other characters one "_", none at either end, cut to 32 characters;
    "RELEASE" when nothing is left."""
    for text in (title, fallback_name):
        plain = unicodedata.normalize("NFKD", (text or "").upper())
        label = "".join(c if c in D_CHARACTERS else " " for c in plain if not unicodedata.combining(c))
        label = "_".join(label.replace("_", " ").split())[:LABEL_LIMIT].rstrip("_")
        if label:
            return label
    return FALLBACK_LABEL


def check_option(image, output, preview):
    """What can be told before anything is made: a new file, outside the
    output folder (the image cannot hold itself), in a folder that exists."""
    if image is None:
        return
    path = os.path.abspath(image)
    folder = os.path.dirname(path)
    if os.path.lexists(path):
        raise Refused(f"--iso {image} exists already; give the name of a new file")
    real_output = os.path.realpath(output)
    if os.path.commonpath([os.path.realpath(folder), real_output]) == real_output:
        raise Refused(f"--iso {image} lies inside the output folder {output}; the image holds that folder")
    if not os.path.isdir(folder):
        raise Refused(f"--iso {image}: folder {folder} does not exist")
    if preview is not None and os.path.abspath(preview) == path:
        raise Refused(f"--iso and --preview name the same file {image}")


def free_bytes(folder):
    """Room left in folder's file system for make-release; a folder that
    cannot be written to is refused with its OSError."""
    info = os.statvfs(folder)
    if info.f_flag & os.ST_RDONLY:
        raise OSError(errno.EROFS, os.strerror(errno.EROFS), folder)
    if not os.access(folder, os.W_OK | os.X_OK):
        raise PermissionError(errno.EACCES, os.strerror(errno.EACCES), folder)
    # root may use the blocks a file system keeps back from other users
    return (info.f_bfree if os.geteuid() == 0 else info.f_bavail) * info.f_frsize


def refuse_short_room(image, needed):
    folder = os.path.dirname(os.path.abspath(image))
    free = free_bytes(folder)
    if free < needed:
        raise Refused(f"the disc image {image} needs {size_text(needed)} in {folder}, which has "
                      f"{size_text(free)} free")


def folder_bytes(folder):
    """The bytes of the files below folder, and their count with the
    folders'; (0, 0) for a folder that is not there."""
    total = count = 0
    for parent, folders, files in os.walk(folder):
        count += len(folders) + len(files)
        total += sum(os.lstat(os.path.join(parent, name)).st_size for name in files)
    return total, count


def check_room_before(image, output, entries, portable):
    """Before the build: room for the image, estimated from the source (an
    archive of data that does not compress is about as large), the program
    and runtime/ as the build folder holds them, and a release folder as
    large again when the image and the release share one file system."""
    if image is None:
        return
    data = sum(size for size in entries.values() if size != "folder")
    shipped, shipped_count = folder_bytes(portable)
    needed = data + shipped + (len(entries) + shipped_count) * ENTRY_ALLOWANCE + IMAGE_MARGIN
    folder = os.path.dirname(os.path.abspath(image))
    existing = output  # the output folder, or the nearest folder above it that is there
    while not os.path.isdir(existing) and existing != os.path.dirname(existing):
        existing = os.path.dirname(existing)
    with failing_as("cannot write the disc image into", folder):
        if os.stat(existing).st_dev == os.stat(folder).st_dev:
            needed += data + shipped
        refuse_short_room(image, needed)


def xorriso(*arguments):
    return ["xorriso", *XORRISO_OPTIONS, *arguments]


def image_blocks(output, label):
    """The image's size in blocks, as xorriso counts it for this tree."""
    found = []

    def size_of(piece):
        if piece.startswith(b"Image size") and piece.endswith(b"s"):
            found.append(int(piece.split(b":")[1].strip()[:-1]))

    run_tool(xorriso("-outdev", "stdio:/dev/null", "-volid", label, *XORRISO_TREE, "-map", output, "/",
                     "-print_size"),
             Progress("disc image: measuring"), size_of, "xorriso could not measure the image")
    if not found:
        raise Refused("xorriso did not say how large the image is")
    return found[0]


def write(image, output, label, leftovers):
    """Writes the image of the release folder output to image (a new file,
    noted as made before it is)."""
    with failing_as("cannot write the disc image into", os.path.dirname(os.path.abspath(image))):
        refuse_short_room(image, image_blocks(output, label) * BLOCK + IMAGE_MARGIN)
        leftovers.make_file(image)
    said = []

    def progress_of(piece):
        # xorriso's messages come on the standard output too (-logfile):
        # "Writing: 7883s 30.5% ..." for progress, and what it refuses.
        text = piece.decode(errors="replace")
        if " : SORRY : " in text or " : FAILURE : " in text:
            said.append(text.split(" : ", 2)[2])
        if text.startswith("xorriso : UPDATE : Writing:") and "%" in text:
            return min(100, int(float(text.split("%")[0].split()[-1]))), 100, ""
        return None

    try:
        run_tool(xorriso("-logfile", "I", "/dev/fd/1", "-outdev", "stdio:" + os.path.abspath(image),
                         "-volid", label, *XORRISO_TREE, "-map", output, "/"),
                 Progress("disc image: writing with xorriso"), progress_of, "xorriso failed")
    except ToolFailed as failure:
        raise Refused(f"xorriso failed writing {image} (exit {failure.code}): {said[0]}") if said else failure


def release_entries(output):
    """Relative path -> (kind, mode bits, link target) of everything below
    output."""
    entries = {}
    for parent, folders, files in os.walk(output):
        for name in folders + files:
            path = os.path.join(parent, name)
            info = os.lstat(path)
            kind = "folder" if stat.S_ISDIR(info.st_mode) else "link" if stat.S_ISLNK(info.st_mode) else "file"
            entries[os.path.relpath(path, output)] = (kind, stat.S_IMODE(info.st_mode),
                                                      os.readlink(path) if kind == "link" else None)
    return entries


def member_entry(member):
    kind = "folder" if member.isdir() else "link" if member.issym() else "file" if member.isfile() else "other"
    return kind, member.mode & 0o7777, member.linkname if member.issym() else None


def read_stream(stream, output, expected, progress):
    """The entries of the tar stream, each file's bytes compared with the
    release folder's on the way; None when the stream is no tar archive."""
    total = sum(os.lstat(os.path.join(output, name)).st_size for name, (kind, _, _) in expected.items()
                if kind == "file")
    found, compared = {}, 0
    try:
        with tarfile.open(fileobj=stream, mode="r|") as archive:
            for member in archive:
                name = os.path.normpath(member.name)
                if name == ".":
                    continue
                found[name] = member_entry(member)
                if member.isfile() and expected.get(name, ("",))[0] == "file":
                    if not same_stream(archive.extractfile(member), os.path.join(output, name)):
                        raise Refused(f"the disc image check failed: {name} reads back with other bytes")
                    compared += member.size
                    progress.show(compared, total)
    except tarfile.TarError:
        return None
    return found


def read_back(image, output):
    """Reads the image with bsdtar (libarchive, which reads Rock Ridge) as a
    tar stream and compares every entry with the release folder."""
    expected = release_entries(output)
    progress = Progress("disc image: reading it back")
    # bsdtar -c @image copies the image's entries into a tar archive.
    command = ["bsdtar", "-c", "-f", "-", "--format", "pax", "@" + os.path.abspath(image)]
    # Its messages go to a file: a pipe nobody reads meanwhile could fill.
    with tempfile.TemporaryFile() as messages:
        proc = subprocess.Popen(command, stdin=subprocess.DEVNULL, stdout=subprocess.PIPE, stderr=messages)
        try:
            found = read_stream(proc.stdout, output, expected, progress)
            code = proc.wait()
        except BaseException:
            stop(proc)
            raise
        finally:
            proc.stdout.close()
        messages.seek(0)
        errors = messages.read()
    if code != 0 or found is None:
        progress.end()
        raise Refused(f"the disc image check failed: bsdtar cannot read {image} ({describe_exit(code)}): "
                      f"{first_message(errors.decode(errors='replace'))}")
    compare_entries(expected, found)
    progress.finish()


def compare_entries(expected, found):
    missing = sorted(set(expected) - set(found))
    if missing:
        raise Refused(f"the disc image check failed: {missing[0]} is not in the image")
    extra = sorted(set(found) - set(expected))
    if extra:
        raise Refused(f"the disc image check failed: {extra[0]} is in the image but not in the release")
    for name in sorted(expected):
        if found[name] != expected[name]:
            kind, mode, _ = found[name]
            raise Refused(f"the disc image check failed: {name} is a {kind} of mode {mode:o} in the image, "
                          f"a {expected[name][0]} of mode {expected[name][1]:o} in the release")


def make(image, output, label, leftovers):
    """Writes the image and reads it back; refuses when anything differs."""
    write(image, output, label, leftovers)
    read_back(image, output)
