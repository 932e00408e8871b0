"""The names a release folder and the build hold."""
import os
import re

ROOT = os.path.dirname(os.path.dirname(os.path.dirname(os.path.abspath(__file__))))
BUILD = os.environ.get("QVX_BUILD_DIR") or os.path.join(ROOT, "build")
PROGRAM = "qvx-installer"
LAUNCHER = "install.sh"
AUTORUN = "autorun.sh"  # what a desktop runs from a medium's root
RUNTIME = "runtime"
ARCHIVE = "data"
CONFIGURATION = "install.ini"
CHECKSUMS = ARCHIVE + ".sfv"
VALUE_LIMIT = 1023  # bytes of a value the installer reads from install.ini
KEYS = ("TITLEMAIN", "TITLESUB", "SOURCE", "NFOFILE", "DIZFILE", "DEFAULTDIR")  # install.ini's order
RESERVED = {PROGRAM, LAUNCHER, AUTORUN, RUNTIME, CONFIGURATION, CHECKSUMS}
VOLUME = re.compile(r"^" + ARCHIVE + r"(?:\.part([0-9]+))?\.rar$")
# rar's -v sizes: a number, in thousands of bytes or with a unit of its own
SIZE = re.compile(r"^[0-9]*[1-9][0-9]*[kKbBfmMgG]?$")
# Tools run in a UTF-8 locale: rar stores non-ASCII names as Unicode then.
TOOL_ENV = {**os.environ, "LC_ALL": "C.UTF-8"}


def volumes(folder):
    """The archive's volumes in folder, in volume order."""
    found = sorted((int(m.group(1) or 0), name) for name in os.listdir(folder) if (m := VOLUME.match(name)))
    return [name for _, name in found]
