"""Packing the source into the release folder, and the release's own files
beside the archive."""
import os
import shutil

from . import sfv
from .layout import ARCHIVE, AUTORUN, CONFIGURATION, KEYS, LAUNCHER, PROGRAM, RUNTIME, TOOL_ENV, volumes
from .report import Progress, Refused, say, size_text
from .running import ToolFailed, percent_of, run_tool

# What rar's exit codes mean.
RAR_EXITS = {1: "warning", 2: "fatal error", 3: "checksum error", 5: "write error", 6: "open error",
             7: "wrong command line", 8: "out of memory", 9: "cannot create", 10: "no files",
             255: "interrupted"}
RAR_WRITE_ERROR = 5


def pack(source, output, volume_size):
    """rar's volumes in output, and data.sfv beside them; the first volume's
    name and the number of volumes."""
    command = ["rar", "a", "-ma5", "-r", "-idcdn", "-y"] + (["-v" + volume_size] if volume_size else [])
    try:
        run_tool(command + ["--", os.path.join(output, ARCHIVE + ".rar")], Progress("[2/4] packing with rar"),
                 percent_of, "rar failed", RAR_EXITS, cwd=source, env=TOOL_ENV)
    except ToolFailed as failure:
        # rar removes what it wrote when a write fails, so the room it ran out
        # of is free again: the reader is told what room there was.
        if failure.code == RAR_WRITE_ERROR:
            info = os.statvfs(output)
            raise Refused(f"{failure} ({output} has {size_text(info.f_bavail * info.f_frsize)} free)")
        raise
    names = volumes(output)
    if not names:
        raise Refused("rar made no archive")
    sfv.write(output, "[2/4] writing data.sfv")
    return names[0], len(names)


def copy_tree(source, target):
    """shutil.copytree with links kept, stopping at the first failure with
    the OSError that says which file and why (copytree gathers them into
    one error of text)."""
    os.mkdir(target)
    for entry in os.scandir(source):
        destination = os.path.join(target, entry.name)
        if entry.is_symlink():
            os.symlink(os.readlink(entry.path), destination)
        elif entry.is_dir():
            copy_tree(entry.path, destination)
        else:
            shutil.copy2(entry.path, destination)
    shutil.copystat(source, target)


def write_release(portable, output, values, texts, archive):
    say("[3/4] writing install.ini, the texts, the program, runtime/, install.sh and autorun.sh")
    values = {**values, "SOURCE": os.fsencode(archive)}
    lines = [b"[FLAGS]"] + [key.encode() + b"=" + values[key] for key in KEYS if key in values]
    with open(os.path.join(output, CONFIGURATION), "wb") as f:
        f.write(b"\n".join(lines) + b"\n")
    for name, path in texts.items():
        shutil.copyfile(path, os.path.join(output, name))
    for name in (PROGRAM, LAUNCHER, AUTORUN):
        shutil.copyfile(os.path.join(portable, name), os.path.join(output, name))
        os.chmod(os.path.join(output, name), 0o755)
    copy_tree(os.path.join(portable, RUNTIME), os.path.join(output, RUNTIME))
    open_to_all(output)


def open_to_all(output):
    """Every folder and file of the release readable by anyone, whatever the
    maker's umask, the executable ones executable by anyone: a disc image
    keeps these modes, and a receiver is another user."""
    for parent, folders, files in os.walk(output):
        os.chmod(parent, 0o755)
        for name in files:
            path = os.path.join(parent, name)
            if not os.path.islink(path):
                os.chmod(path, 0o755 if os.stat(path).st_mode & 0o111 else 0o644)
