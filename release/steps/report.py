"""What make-release says: its one line on a failure, the steps, and the
progress of each step."""
import sys

from .interrupts import held


class Refused(Exception):
    """Bad input, or a step that failed: the one line to show."""


def say(text):
    with held():
        print(f"make-release: {text}", flush=True)


def size_text(count):
    """A byte count as people read it: 1.5 MB, 400 KB."""
    for unit, scale in (("GB", 1 << 30), ("MB", 1 << 20), ("KB", 1 << 10)):
        if count >= scale:
            return f"{count / scale:.1f} {unit}"
    return f"{count} bytes"


class Progress:
    """How far a step has got: one line kept up to date on a terminal, a line
    per tenth elsewhere (a log)."""

    open_line = None  # the Progress whose line on the terminal is not ended yet

    def __init__(self, step):
        self.step, self.shown = step, None
        self.terminal = sys.stdout.isatty()

    def show(self, done, total, unit=""):
        percent = min(100, done * 100 // total) if total else 100
        text = f"make-release: {self.step}: {percent}%" + (f" ({done} of {total} {unit})" if unit else "")
        # A signal waits until a line is written whole (a terminal's write
        # that a signal cuts short leaves the rest unwritten).
        if self.terminal:
            with held():
                print(f"\r\033[K{text}", end="", flush=True)
                Progress.open_line = self
        elif self.shown is None or percent // 10 > self.shown // 10:
            with held():
                print(text, flush=True)
        self.shown = percent

    def end(self):
        if Progress.open_line is self:
            with held():
                print(flush=True)
                Progress.open_line = None

    def finish(self):
        """The step is done: 100%."""
        if self.shown != 100:
            self.show(1, 1)
        self.end()

    @staticmethod
    def end_open_line():
        """Ends a progress line left open by a step that stopped, so that
        the line said next starts a line of its own."""
        if Progress.open_line is not None:
            Progress.open_line.end()
