#!/usr/bin/env python3
"""Makes a release folder from a folder of files, and checks it before it
says it is done (the work behind scripts/make-release).

usage: scripts/make-release SOURCE_DIR OUTPUT_DIR [--title TEXT] [--subtitle TEXT]
           [--nfo FILE] [--diz FILE] [--default-dir NAME] [--volume-size SIZE]
           [--artwork PICTURE] [--preview FILE.png]

1. checks what it is given; bad input ends here with one line naming the
   problem, and nothing is made;
2. runs the set-up and builds the program, its runtime and the extraction
   tool (as scripts/run does);
3. packs SOURCE_DIR's contents with rar as RAR 5 ("data.rar", or volumes
   "data.part1.rar", ... with --volume-size, in rar's -v sizes such as 50m);
4. writes install.ini, copies the texts, the program, runtime/ and install.sh;
5. checks the release: the archive tests whole with unrar, and the program's
   own extraction run unpacks it into a temporary folder (below TMPDIR, which
   needs room for all of SOURCE_DIR) exactly as SOURCE_DIR: the same names,
   kinds, sizes and bytes, empty files and folders included.
With --artwork, the release's program shows PICTURE (PNG or JPEG) as its
main window's artwork (tools/release_face.py); with --preview, a picture of
the release's main window is written to FILE.png once the release is checked.
A failure after OUTPUT_DIR was made removes what this made there. OUTPUT_DIR
may exist if it is empty. Links in SOURCE_DIR are packed as what they point
to, as rar does.
"""
import argparse
import fcntl
import os
import re
import shutil
import signal
import stat
import subprocess
import sys
import tempfile

import release_face

ROOT = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
BUILD = os.environ.get("QVX_BUILD_DIR") or os.path.join(ROOT, "build")
PROGRAM = "qvx-installer"
LAUNCHER = "install.sh"
RUNTIME = "runtime"
ARCHIVE = "data"
CONFIGURATION = "install.ini"
VALUE_LIMIT = 1023  # bytes of a value the installer reads from install.ini
KEYS = ("TITLEMAIN", "TITLESUB", "SOURCE", "NFOFILE", "DIZFILE", "DEFAULTDIR")  # install.ini's order
RESERVED = {PROGRAM, LAUNCHER, RUNTIME, CONFIGURATION}
VOLUME = re.compile(r"^" + ARCHIVE + r"(?:\.part([0-9]+))?\.rar$")
# rar's -v sizes: a number, in thousands of bytes or with a unit of its own
SIZE = re.compile(r"^[0-9]*[1-9][0-9]*[kKbBfmMgG]?$")
# Tools run in a UTF-8 locale: rar stores non-ASCII names as Unicode then.
TOOL_ENV = {**os.environ, "LC_ALL": "C.UTF-8"}


class Refused(Exception):
    """Bad input, or a step that failed: the one line to show."""


def say(text):
    print(f"make-release: {text}", flush=True)


class Progress:
    """How far a step has got: one line kept up to date on a terminal, a line
    per tenth elsewhere (a log)."""

    def __init__(self, step):
        self.step, self.shown = step, None
        self.terminal = sys.stdout.isatty()

    def show(self, done, total, unit=""):
        percent = min(100, done * 100 // total) if total else 100
        text = f"make-release: {self.step}: {percent}%" + (f" ({done} of {total} {unit})" if unit else "")
        if self.terminal:
            print(f"\r\033[K{text}", end="", flush=True)
        elif self.shown is None or percent // 10 > self.shown // 10:
            print(text, flush=True)
        self.shown = percent

    def end(self):
        if self.terminal and self.shown is not None:
            print(flush=True)

    def finish(self):
        """The step is done: 100%."""
        if self.shown != 100:
            self.show(1, 1)
        self.end()


# ---------------------------------------------------------------- the input

class OneLineParser(argparse.ArgumentParser):
    def error(self, message):
        raise Refused(f"{message} (see --help)")


def parse(argv):
    parser = OneLineParser(prog="scripts/make-release", description=__doc__.split("\n\n")[0],
                           formatter_class=argparse.RawDescriptionHelpFormatter,
                           epilog="\n\n".join(__doc__.split("\n\n")[2:]))
    parser.add_argument("source", metavar="SOURCE_DIR")
    parser.add_argument("output", metavar="OUTPUT_DIR")
    parser.add_argument("--title", metavar="TEXT", help="upper title line of the main window, shown as given (TITLEMAIN)")
    parser.add_argument("--subtitle", metavar="TEXT", help="lower title line, shown as given (TITLESUB)")
    parser.add_argument("--nfo", metavar="FILE", help="the NFO text (NFOFILE)")
    parser.add_argument("--diz", metavar="FILE", help="the DIZ text (DIZFILE)")
    parser.add_argument("--default-dir", metavar="NAME", help="name proposed for a new folder (DEFAULTDIR)")
    parser.add_argument("--volume-size", metavar="SIZE", help="volumes of this size, as rar's -v takes it (50m)")
    parser.add_argument("--artwork", metavar="PICTURE",
                        help="the main window's artwork made from this PNG or JPEG picture")
    parser.add_argument("--preview", metavar="FILE.png", help="writes a picture of the release's main window")
    return parser.parse_args(argv)


def check_value(what, text):
    """A value install.ini must carry as it is: one line, at most 1023
    bytes, no white space at either end (the reader trims it)."""
    data = os.fsencode(text)
    if b"\n" in data or b"\r" in data:
        raise Refused(f"{what} holds a line break; install.ini holds one line per value")
    if len(data) > VALUE_LIMIT:
        raise Refused(f"{what} is {len(data)} bytes long; install.ini holds at most {VALUE_LIMIT}")
    if data != data.strip(b" \t\f\v"):
        raise Refused(f"{what} starts or ends with white space, which install.ini drops")
    return data


def source_entries(source):
    """Relative path -> "folder" or the file's size, of everything below
    source, links followed as rar follows them."""
    entries = {}
    for parent, folders, files in os.walk(source, followlinks=True):
        for name in folders + files:
            path = os.path.join(parent, name)
            relative = os.path.relpath(path, source)
            try:
                info = os.stat(path)
            except OSError:
                raise Refused(f"{path} in the source folder is a link to nothing")
            if stat.S_ISDIR(info.st_mode):
                entries[relative] = "folder"
            elif stat.S_ISREG(info.st_mode):
                entries[relative] = info.st_size
            else:
                raise Refused(f"{path} in the source folder is neither a file nor a folder")
    return entries


def check_input(args):
    source = os.path.abspath(args.source)
    if not os.path.exists(source):
        raise Refused(f"source folder {args.source} does not exist")
    if not os.path.isdir(source):
        raise Refused(f"source {args.source} is not a folder")
    if not os.listdir(source):
        raise Refused(f"source folder {args.source} is empty")
    output = os.path.abspath(args.output)
    if os.path.lexists(output):
        if not os.path.isdir(output):
            raise Refused(f"output {args.output} is not a folder")
        if os.listdir(output):
            raise Refused(f"output folder {args.output} is not empty")
    real_source, real_output = os.path.realpath(source), os.path.realpath(output)
    if os.path.commonpath([real_source, real_output]) == real_source:
        raise Refused(f"output folder {args.output} lies inside the source folder")

    values = {}
    # A title line shows an "&" as a mark under the next character, and "&&"
    # as one "&": the titles are written so that they show as given.
    for key, what, text in (("TITLEMAIN", "--title", args.title), ("TITLESUB", "--subtitle", args.subtitle)):
        if text is not None:
            values[key] = check_value(what + (" (each & written twice)" if "&" in text else ""),
                                      text.replace("&", "&&"))
    if args.default_dir is not None:
        values["DEFAULTDIR"] = check_value("--default-dir", args.default_dir)
    if b"/" in values.get("DEFAULTDIR", b""):
        raise Refused("--default-dir is a folder name and cannot hold '/'")
    texts = {}
    for key, what, path in (("NFOFILE", "--nfo", args.nfo), ("DIZFILE", "--diz", args.diz)):
        if path is None:
            continue
        if not os.path.isfile(path):
            raise Refused(f"{what} text {path} not found" if not os.path.lexists(path)
                          else f"{what} text {path} is not a file")
        name = os.path.basename(path)
        if name in RESERVED or VOLUME.match(name):
            raise Refused(f"{what} text's name {name} is one the release's own files take")
        values[key] = check_value(f"{what} text's name", name)
        texts[name] = os.path.abspath(path)
    if args.nfo and args.diz and os.path.basename(args.nfo) == os.path.basename(args.diz) and \
            os.path.realpath(args.nfo) != os.path.realpath(args.diz):
        raise Refused(f"--nfo and --diz are two files of one name, {os.path.basename(args.nfo)}")
    if args.volume_size is not None and not SIZE.match(args.volume_size):
        raise Refused(f"--volume-size {args.volume_size} is not a size rar takes (a number, "
                      "optionally followed by k, m or g, e.g. 50m)")
    return source, output, values, texts, source_entries(source)


# ---------------------------------------------------------------- the build

def build():
    say("[1/4] set-up and build")
    if subprocess.run([os.path.join(ROOT, "scripts", "setup")], stdout=sys.stdout).returncode != 0:
        raise Refused("the set-up failed (see above)")
    os.makedirs(BUILD, exist_ok=True)
    # Two releases made at once build one after the other.
    with open(os.path.join(BUILD, ".make-release.lock"), "w") as lock:
        fcntl.flock(lock, fcntl.LOCK_EX)
        if os.path.exists(os.path.join(BUILD, "CMakeCache.txt")):
            command = ["cmake", "--build", BUILD, "--target", "demo_release", "demo_runtime",
                       "qvx_extract_archive", *release_face.TOOLS]
        else:
            command = [os.path.join(ROOT, "scripts", "build"), BUILD]
        if subprocess.run(command, stdout=sys.stdout).returncode != 0:
            raise Refused("the build failed (see above)")
    portable = os.path.join(BUILD, "demo-release")
    return portable, os.path.join(BUILD, "qvx_extract_archive")


# ---------------------------------------------------------------- packing

def first_volume(output):
    volumes = sorted((int(m.group(1) or 0), name) for name in os.listdir(output) if (m := VOLUME.match(name)))
    if not volumes:
        raise Refused("rar made no archive")
    return volumes[0][1], len(volumes)


def first_message(text):
    """The first line of a tool's error output that says something."""
    lines = [line.strip() for line in text.replace("\b", "").splitlines()]
    return next((line for line in lines if line), "no message")


# What rar's exit codes mean.
RAR_EXITS = {1: "warning", 2: "fatal error", 3: "checksum error", 5: "write error", 6: "open error",
             7: "wrong command line", 8: "out of memory", 9: "cannot create", 10: "no files",
             255: "interrupted"}


def run_tool(command, progress, progress_of, failure, meanings=None, **options):
    """Runs a tool and shows how far it has got: its output is cut into
    pieces at line breaks and backspaces (tools redraw their percentages
    with those), and progress_of turns a piece into (done, total, unit) or
    None. A failing tool raises Refused with failure, its exit (and what
    meanings says it means) and the first line of its error output."""
    proc = subprocess.Popen(command, stdin=subprocess.DEVNULL, stdout=subprocess.PIPE, stderr=subprocess.PIPE,
                            **options)
    rest = b""
    for chunk in iter(lambda: proc.stdout.read1(4096), b""):
        *pieces, rest = re.split(rb"[\n\b]", rest + chunk)
        for piece in pieces:
            if (shown := progress_of(piece.strip())) is not None:
                progress.show(*shown)
    errors = proc.stderr.read().decode(errors="replace")
    if proc.wait() != 0:
        progress.end()
        meaning = (meanings or {}).get(proc.returncode)
        raise Refused(f"{failure} ({describe_exit(proc.returncode)}{', ' + meaning if meaning else ''}): "
                      f"{first_message(errors)}")
    progress.finish()


def percent_of(piece):
    """A piece that is a percentage, as progress."""
    return (int(m.group(1)), 100, "") if (m := re.fullmatch(rb"([0-9]{1,3})%", piece)) else None


def pack(source, output, volume_size):
    command = ["rar", "a", "-ma5", "-r", "-idcdn", "-y"] + (["-v" + volume_size] if volume_size else [])
    run_tool(command + ["--", os.path.join(output, ARCHIVE + ".rar")], Progress("[2/4] packing with rar"),
             percent_of, "rar failed", RAR_EXITS, cwd=source, env=TOOL_ENV)
    return first_volume(output)


def describe_exit(code):
    return f"killed by {signal.Signals(-code).name}" if code < 0 else f"exit {code}"


# ---------------------------------------------------------------- the folder

def write_release(portable, output, values, texts, archive):
    say("[3/4] writing install.ini, the texts, the program, runtime/ and install.sh")
    values = {**values, "SOURCE": os.fsencode(archive)}
    lines = [b"[FLAGS]"] + [key.encode() + b"=" + values[key] for key in KEYS if key in values]
    with open(os.path.join(output, CONFIGURATION), "wb") as f:
        f.write(b"\n".join(lines) + b"\n")
    for name, path in texts.items():
        shutil.copyfile(path, os.path.join(output, name))
    for name in (PROGRAM, LAUNCHER):
        shutil.copyfile(os.path.join(portable, name), os.path.join(output, name))
        os.chmod(os.path.join(output, name), 0o755)
    shutil.copytree(os.path.join(portable, RUNTIME), os.path.join(output, RUNTIME), symlinks=True)


# ---------------------------------------------------------------- the check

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


def same_bytes(one, other):
    with open(one, "rb") as a, open(other, "rb") as b:
        while True:
            block = a.read(1 << 20)
            if block != b.read(len(block) or 1):
                return False
            if not block:
                return True


def compare(source, expected, extracted):
    """The extracted tree holds exactly what the source does."""
    found = {}
    for parent, folders, files in os.walk(extracted):
        for name in folders + files:
            path = os.path.join(parent, name)
            info = os.lstat(path)
            found[os.path.relpath(path, extracted)] = "folder" if stat.S_ISDIR(info.st_mode) else (
                info.st_size if stat.S_ISREG(info.st_mode) else "other")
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


def check(tool, source, expected, archive_path):
    files = sum(1 for v in expected.values() if v != "folder")
    test_archive(archive_path, files)
    folder = tempfile.mkdtemp(prefix="make-release-check-")
    try:
        extract(tool, archive_path, folder, sum(v for v in expected.values() if v != "folder"))
        compare(source, expected, folder)
    finally:
        shutil.rmtree(folder, ignore_errors=True)


# ---------------------------------------------------------------- the whole

class MadeOutput:
    """The output folder, made on entry; on a failure inside, what this
    made goes again: the folders it created, or the contents of the empty
    folder it was given."""

    def __init__(self, path):
        self.path = path

    def __enter__(self):
        self.top = None
        if not os.path.isdir(self.path):
            missing = self.path
            while not os.path.isdir(os.path.dirname(missing)):
                missing = os.path.dirname(missing)
            self.top = missing
            os.makedirs(self.path)
        return self

    def __exit__(self, kind, value, trace):
        if kind is None:
            return False
        if self.top is not None:
            shutil.rmtree(self.top, ignore_errors=True)
        else:
            for name in os.listdir(self.path):
                path = os.path.join(self.path, name)
                if os.path.isdir(path) and not os.path.islink(path):
                    shutil.rmtree(path, ignore_errors=True)
                else:
                    os.unlink(path)
        return False


def face_step(step, *arguments):
    """A step of the release's face (tools/release_face.py); its refusal is
    make-release's."""
    try:
        return step(*arguments)
    except release_face.Refusal as refusal:
        raise Refused(str(refusal))


def make_release(argv):
    args = parse(argv)
    source, output, values, texts, expected = check_input(args)
    face_step(release_face.check_options, args.artwork, args.preview, output)
    portable, tool = build()
    picture = args.artwork and face_step(release_face.make_picture, BUILD, args.artwork)
    with MadeOutput(output):
        try:
            archive, volumes = pack(source, output, args.volume_size)
            write_release(portable, output, values, texts, archive)
            if picture:
                face_step(release_face.put_into_program, os.path.join(output, PROGRAM), picture)
        except OSError as error:
            raise Refused(f"cannot write the release into {args.output}: {error.strerror}")
        try:
            check(tool, source, expected, os.path.join(output, archive))
        except OSError as error:
            raise Refused(f"cannot check the release: {error.filename}: {error.strerror}")
        if args.preview:
            face_step(release_face.write_preview, BUILD, output, args.preview)
    say(f"done: {args.output} holds the release; {archive} is the first of {volumes} volume(s), "
        f"checked against {len(expected)} entries of {args.source}")
    if args.preview:
        say(f"the preview of its main window is in {args.preview}")


def main():
    # A termination ends like an interruption: what was made goes again.
    signal.signal(signal.SIGTERM, lambda *_: sys.exit(143))
    try:
        make_release(sys.argv[1:])
    except Refused as refusal:
        print(f"make-release: {refusal}", file=sys.stderr)
        sys.exit(1)
    except KeyboardInterrupt:
        print("make-release: interrupted; what it made is removed", file=sys.stderr)
        sys.exit(130)


if __name__ == "__main__":
    main()
