#!/usr/bin/env python3
"""Makes a release folder from a folder of files, and checks it before it
says it is done (the work behind scripts/make-release).

usage: scripts/make-release SOURCE_DIR OUTPUT_DIR [--title TEXT] [--subtitle TEXT]
           [--nfo FILE] [--diz FILE] [--default-dir NAME] [--volume-size SIZE]
           [--artwork PICTURE] [--preview FILE.png] [--iso FILE.iso]

1. checks what it is given; bad input ends here with one line naming the
   problem, and nothing is made;
2. runs the set-up and builds the program, its runtime and the extraction
   tool (as scripts/run does);
3. packs SOURCE_DIR's contents with rar as RAR 5 ("data.rar", or volumes
   "data.part1.rar", ... with --volume-size, in rar's -v sizes such as 50m),
   and writes data.sfv, the CRC-32 of each volume;
4. writes install.ini, copies the texts, the program, runtime/, install.sh
   and autorun.sh,
   and with --artwork puts the main window's picture made from PICTURE (PNG
   or JPEG) into the release's copy of the program (release/steps/face.py);
5. checks the release: the archive tests whole with unrar, data.sfv matches
   the volumes, and the program's own extraction run unpacks it into a
   temporary folder (below TMPDIR, which needs room for all of SOURCE_DIR)
   exactly as SOURCE_DIR: the same names, kinds, sizes and bytes, empty files
   and folders included;
6. with --iso, writes the release folder's contents as an ISO 9660 image
   with Rock Ridge and Joliet to FILE.iso (a new file outside OUTPUT_DIR),
   labelled from the title (release/steps/disc_image.py), and reads it back:
   it must hold exactly the release's files, bytes and modes;
7. with --preview, writes a picture of the release's main window to FILE.png.
Any failure is one line and a non-zero exit; Ctrl-C ends it with exit 130.
Either way, what it made is removed. OUTPUT_DIR may exist if it is empty.
Links in SOURCE_DIR are packed as what they point to, as rar does.
"""
import signal
import sys

sys.dont_write_bytecode = True  # the source tree stays as it is
from steps import interrupts  # noqa: E402

# Signals are caught from the start, before anything can be made.
interrupts.catch()

import argparse  # noqa: E402
import fcntl  # noqa: E402
import os  # noqa: E402

from steps import disc_image, face  # noqa: E402
from steps.checking import check  # noqa: E402
from steps.failures import cause, failing_as  # noqa: E402
from steps.inputs import check_input  # noqa: E402
from steps.layout import BUILD, PROGRAM, ROOT  # noqa: E402
from steps.leftovers import Leftovers  # noqa: E402
from steps.packing import pack, write_release  # noqa: E402
from steps.report import Progress, Refused, say  # noqa: E402
from steps.room import check_room, temporary_root, where  # noqa: E402
from steps.running import run_passing_output  # noqa: E402

# What make-release says when a signal ends it, by signal.
ENDED_BY = {signal.SIGINT: "interrupted", signal.SIGTERM: "terminated", signal.SIGHUP: "hung up"}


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
    parser.add_argument("--iso", metavar="FILE.iso", help="writes the release also as an ISO 9660 disc image")
    return parser.parse_args(argv)


def build():
    say("[1/4] set-up and build")
    run_passing_output([os.path.join(ROOT, "scripts", "setup")], "the set-up failed")
    with failing_as("cannot use the build folder", BUILD):
        os.makedirs(BUILD, exist_ok=True)
        lock = open(os.path.join(BUILD, ".make-release.lock"), "w")
    # Two releases made at once build one after the other.
    with lock:
        fcntl.flock(lock, fcntl.LOCK_EX)
        if os.path.exists(os.path.join(BUILD, "CMakeCache.txt")):
            command = ["cmake", "--build", BUILD, "--target", "demo_release", "demo_runtime",
                       "qvx_extract_archive", *face.TOOLS]
        else:
            command = [os.path.join(ROOT, "scripts", "build"), BUILD]
        run_passing_output(command, "the build failed")
    portable = os.path.join(BUILD, "demo-release")
    return portable, os.path.join(BUILD, "qvx_extract_archive")


def make_output(output, leftovers):
    """The output folder, new or given empty, with what goes into it noted
    as made; a folder the release cannot be written into is said now, before
    the build."""
    if os.path.isdir(output):
        leftovers.fill(output)
        probe = os.path.join(output, ".make-release-probe")
        try:
            os.close(os.open(probe, os.O_WRONLY | os.O_CREAT | os.O_EXCL, 0o600))
        except OSError as error:
            error.filename = output  # the folder is what the reader must see to
            raise
        os.unlink(probe)
    else:
        leftovers.make_folders(output)


def make_release(argv, leftovers):
    args = parse(argv)
    source, output, values, texts, expected = check_input(args)
    face.check_options(args.artwork, args.preview, output)
    disc_image.check_option(args.iso, output, args.preview)
    root = temporary_root()
    with failing_as("cannot use", root, where(root)):
        check_room(root, expected)
    disc_image.check_room_before(args.iso, output, expected, os.path.join(BUILD, "demo-release"))
    with failing_as("cannot write the release into", args.output):
        make_output(output, leftovers)
    portable, tool = build()
    picture = args.artwork and face.make_picture(BUILD, args.artwork)
    with failing_as("cannot write the release into", args.output):
        archive, volumes = pack(source, output, args.volume_size)
        write_release(portable, output, values, texts, archive)
        if picture:
            face.put_into_program(os.path.join(output, PROGRAM), picture)
    check(tool, source, expected, output, archive, leftovers)
    done = (f"done: {args.output} holds the release; {archive} is the first of {volumes} volume(s), "
            f"checked against {len(expected)} entries of {args.source}")
    if args.iso:
        label = disc_image.volume_label(args.title, os.path.basename(output))
        disc_image.make(args.iso, output, label, leftovers)
        done += f"; the disc image {args.iso} (label {label}) holds it, read back whole"
    if args.preview:
        face.write_preview(BUILD, output, args.preview)
        done += f"; the preview of its main window is in {args.preview}"
    return done


def outcome(leftovers):
    """Makes the release; (exit status, the one line to show)."""
    try:
        with interrupts.interruptible():
            return 0, make_release(sys.argv[1:], leftovers)
    except KeyboardInterrupt:  # raised by the signal handler only, which noted the signal
        status, line = 1, None
    except Refused as refusal:
        status, line = 1, str(refusal)
    except OSError as error:
        status, line = 1, f"{error.filename or 'a file'}: {cause(error)}"
    except Exception as error:  # the last resort: a fault of make-release itself, said in one line
        status, line = 1, f"failed unexpectedly ({type(error).__name__}: {error})"
    # A tool that failed or a step cut short after a signal failed because
    # of the signal, whatever it said.
    if (number := interrupts.received()) is not None:
        status, line = interrupts.exit_status(number), f"{ENDED_BY[number]}; what it made is removed"
    return status, line


def main():
    leftovers = Leftovers()
    status, line = outcome(leftovers)
    if status != 0:
        try:
            Progress.end_open_line()
        except OSError:
            pass
        leftovers.remove()
    try:
        print(f"make-release: {line}", file=sys.stderr if status else sys.stdout, flush=True)
    except OSError:
        pass
    sys.exit(status)


if __name__ == "__main__":
    main()
