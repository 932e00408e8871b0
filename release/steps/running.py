"""Running the tools a release needs (set-up, build, rar, unrar, the
installer's extraction run): their progress shown, their failures said in one
line, and none left running when make-release stops."""
import re
import signal
import subprocess
import sys
import threading

from . import interrupts
from .report import Refused

# How long a tool may take to end after it was told to; then it is killed.
STOP_GRACE = 10  # seconds


class ToolFailed(Refused):
    """A tool ended with a failure; code is its exit status."""

    def __init__(self, line, code):
        super().__init__(line)
        self.code = code


def describe_exit(code):
    return f"killed by {signal.Signals(-code).name}" if code < 0 else f"exit {code}"


def first_message(text):
    """The first line of a tool's error output that says something."""
    lines = [line.strip() for line in text.replace("\b", "").splitlines()]
    return next((line for line in lines if line), "no message")


def stop(proc):
    """Ends a tool make-release no longer waits for, and waits until it has
    ended: what it writes is about to be removed. A terminal's Ctrl-C
    reached it already; a signal sent to make-release alone did not."""
    if proc.poll() is None:
        try:
            proc.send_signal(interrupts.received() or signal.SIGINT)
            proc.wait(timeout=STOP_GRACE)
        except ProcessLookupError:
            pass
        except subprocess.TimeoutExpired:
            proc.kill()
    proc.wait()


def run_passing_output(command, failure):
    """Runs a step whose output is for the reader as it comes (set-up and
    build): on make-release's standard output, so that its error output
    carries its own one line only."""
    proc = subprocess.Popen(command, stdout=sys.stdout, stderr=subprocess.STDOUT)
    try:
        code = proc.wait()
    except BaseException:
        stop(proc)
        raise
    if code != 0:
        raise Refused(f"{failure} (see above)")


def run_tool(command, progress, progress_of, failure, meanings=None, **options):
    """Runs a tool and shows how far it has got: its output is cut into
    pieces at line breaks and backspaces (tools redraw their percentages
    with those), and progress_of turns a piece into (done, total, unit) or
    None. A failing tool raises Refused with failure, its exit (and what
    meanings says it means) and the first line of its error output."""
    proc = subprocess.Popen(command, stdin=subprocess.DEVNULL, stdout=subprocess.PIPE, stderr=subprocess.PIPE,
                            **options)
    # The error output is drained beside the progress: a tool that fills its
    # pipe with messages (a file each) would wait on it for ever.
    errors = []
    drain = threading.Thread(target=lambda: errors.append(proc.stderr.read()), daemon=True)
    drain.start()
    try:
        rest = b""
        for chunk in iter(lambda: proc.stdout.read1(4096), b""):
            *pieces, rest = re.split(rb"[\n\b]", rest + chunk)
            for piece in pieces:
                if (shown := progress_of(piece.strip())) is not None:
                    progress.show(*shown)
        code = proc.wait()
        drain.join()
    except BaseException:
        stop(proc)
        raise
    finally:
        proc.stdout.close()
    if code != 0:
        progress.end()
        meaning = (meanings or {}).get(code)
        raise ToolFailed(f"{failure} ({describe_exit(code)}{', ' + meaning if meaning else ''}): "
                         f"{first_message(errors[0].decode(errors='replace'))}", code)
    progress.finish()


def percent_of(piece):
    """A piece that is a percentage, as progress."""
    return (int(m.group(1)), 100, "") if (m := re.fullmatch(rb"([0-9]{1,3})%", piece)) else None
