"""Ctrl-C and termination. A terminal sends SIGINT to the whole process
group, so the tools make-release runs fail at the same moment; a failure seen
after a signal is the signal's doing, never the archive's or the source's.

The handler raises KeyboardInterrupt once, and only while the work runs
(inside `interruptible()`): the reporting and removal after it are never cut
short, whenever a second signal comes."""
import contextlib
import signal

SIGNALS = (signal.SIGINT, signal.SIGTERM, signal.SIGHUP)
_state = {"received": None, "armed": False, "held": False, "pending": False}


def _on_signal(number, frame):
    if _state["received"] is not None:
        return
    _state["received"] = number
    if _state["armed"] and _state["held"]:
        _state["pending"] = True
    elif _state["armed"]:
        raise KeyboardInterrupt


def catch():
    for number in SIGNALS:
        signal.signal(number, _on_signal)


def received():
    """The first signal that came, or None."""
    return _state["received"]


@contextlib.contextmanager
def interruptible():
    _state["armed"] = True
    try:
        yield
    finally:
        _state["armed"] = False


@contextlib.contextmanager
def held():
    """A signal that comes inside is acted on at its end: a line written to
    a terminal, which a signal cuts short, is written whole."""
    outer = _state["held"]
    _state["held"] = True
    try:
        yield
    finally:
        _state["held"] = outer
    if not outer and _state["pending"]:
        _state["pending"] = False
        if _state["armed"]:
            raise KeyboardInterrupt


def exit_status(number):
    """The shell's exit status for a run a signal ended: 128 + its number."""
    return 128 + number
