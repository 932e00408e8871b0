"""A release's own face, for make-release: the main window's picture made
from a picture of the release maker's (--artwork), and a picture of the
release's main window as a receiver will see it (--preview).

The program carries its main picture built in, stored as its plain bytes
(resources/CMakeLists.txt). The picture made from the maker's has exactly
the default's length, so it takes the default's place in the release's copy
of the program: no build per release, and the program reads nothing more at
run time than before. The build folder's program stays as it is."""
import os
import subprocess
import tempfile

from .failures import failing_as
from .layout import ROOT
from .report import Refused as Refusal

DEFAULT_PICTURE = os.path.join(ROOT, "resources", "MainPicture.bmp")
ARTWORK_TOOL = "qvx_release_artwork"
PREVIEW_TOOL = "qvx_release_preview"
TOOLS = (ARTWORK_TOOL, PREVIEW_TOOL)


def check_options(artwork, preview, output):
    """What can be told before the build: the picture is a file, and the
    preview can be written where it is asked for (an existing folder it may
    write in, or the output folder, made before the preview is written). An
    existing file is not replaced."""
    if artwork is not None and not os.path.isfile(artwork):
        raise Refusal(f"--artwork picture {artwork} " +
                      ("not found" if not os.path.lexists(artwork) else "is not a file"))
    if preview is not None:
        folder = os.path.dirname(os.path.abspath(preview))
        if os.path.isdir(preview):
            raise Refusal(f"--preview {preview} is a folder; give the name of a PNG file")
        if not os.path.isdir(folder) and folder != os.path.abspath(output):
            raise Refusal(f"--preview {preview}: folder {folder} does not exist")
        if not preview.lower().endswith(".png"):
            raise Refusal(f"--preview {preview} is not a .png name; the preview is a PNG picture")
        if os.path.lexists(preview):
            raise Refusal(f"--preview {preview} exists; make-release does not replace it: "
                          "remove it or name another file")
        if os.path.isdir(folder):
            check_writable(folder, f"--preview {preview}: cannot write into folder")


def check_writable(folder, doing):
    """A file can be made in folder, as the preview will be; said with the
    cause (permission denied, read-only, full) when not."""
    with failing_as(doing, folder):
        try:
            probe, name = tempfile.mkstemp(prefix=".make-release-probe-", dir=folder)
        except OSError as error:
            error.filename = folder  # the folder is what the reader must see to
            raise
        os.close(probe)
        os.unlink(name)


def run(command, what):
    """Runs a tool of the build; its one line on failure becomes the refusal.
    The toolkit's runtime folder, which it would otherwise make below TMPDIR
    and leave there, is a temporary one."""
    with tempfile.TemporaryDirectory(prefix="make-release-runtime-") as runtime:
        os.chmod(runtime, 0o700)
        result = subprocess.run(command, stdin=subprocess.DEVNULL, capture_output=True, text=True,
                                errors="replace", env={**os.environ, "XDG_RUNTIME_DIR": runtime})
    if result.returncode != 0:
        lines = [line.strip() for line in result.stderr.splitlines() if line.strip()]
        raise Refusal(f"{what} {lines[-1] if lines else f'failed (exit {result.returncode})'}")


def make_picture(build, artwork):
    """The release's main picture (BMP bytes) made from the picture at
    artwork; a picture that cannot be read or is too small is refused."""
    with tempfile.TemporaryDirectory(prefix="make-release-artwork-") as folder:
        made = os.path.join(folder, "MainPicture.bmp")
        run([os.path.join(build, ARTWORK_TOOL), artwork, made], f"--artwork picture {artwork}")
        with open(made, "rb") as f:
            return f.read()


def put_into_program(program, picture):
    """Replaces the default main picture in the program file with picture,
    and reads the file back to see it holds exactly what was meant."""
    with open(DEFAULT_PICTURE, "rb") as f:
        default = f.read()
    if len(picture) != len(default):
        raise Refusal(f"the main picture made is {len(picture)} bytes, the program's {len(default)}")
    with open(program, "rb") as f:
        code = f.read()
    found = code.count(default)
    if found != 1:
        raise Refusal(f"the program {program} holds its main picture {found} times, not once; "
                      "rebuild it (scripts/build)")
    meant = code.replace(default, picture)
    with open(program, "r+b") as f:
        f.seek(code.index(default))
        f.write(picture)
    with open(program, "rb") as f:
        if f.read() != meant:
            raise Refusal(f"the program {program} does not read back as written")


def write_preview(build, release, preview):
    """A PNG of the release's main window, drawn by the preview tool from the
    release's own install.ini and program."""
    run([os.path.join(build, PREVIEW_TOOL), release, os.path.abspath(preview)],
        f"--preview {preview}: the preview could not be drawn:")
