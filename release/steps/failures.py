"""File-system failures as one line each: what make-release was doing, the
file or folder, and the cause in plain words."""
import errno
import os

from .report import Refused

# What a file-system failure means to the person who runs make-release. Every
# OSError ends as one line; an errno not listed here is given with the
# system's own text.
CAUSES = {
    errno.EROFS: "the file system is read-only",
    errno.ENOSPC: "the file system is full",
    errno.EDQUOT: "the disk quota is used up",
    errno.EACCES: "permission denied",
    errno.EPERM: "permission denied",
    errno.ENOTDIR: "a file stands where a folder is needed",
    errno.EISDIR: "a folder stands where a file is needed",
    errno.EEXIST: "something of that name is already there",
    errno.ENOENT: "there is no such file or folder",
    errno.ENAMETOOLONG: "the name is too long for the file system",
    errno.ELOOP: "too many levels of links",
    errno.EIO: "input/output error (a failing disk or medium)",
    errno.EMFILE: "too many open files",
    errno.ENFILE: "too many open files",
}


def cause(error):
    return CAUSES.get(error.errno) or error.strerror or str(error)


def named_file(path, error):
    """The file an error is about: of the two a copy names, the one in path
    (where the copy was written, when that failed)."""
    names = [os.path.abspath(os.fsdecode(name)) for name in (error.filename, error.filename2) if name is not None]
    inside = [name for name in names if os.path.commonpath([name, os.path.abspath(path)]) == os.path.abspath(path)]
    return (inside or names or [None])[0]


def failure_line(doing, path, error, shown=None):
    """What was being done at path (shown as shown, or as it is), the file
    the error names where that is another, and the cause."""
    place, named = shown or path, named_file(path, error)
    if named is not None and named != os.path.abspath(path):
        return f"{doing} {place}: {named}: {cause(error)}"
    return f"{doing} {place}: {cause(error)}"


class failing_as:
    """Turns an OSError raised inside into the one line that says what was
    being done where: `with failing_as("cannot read the source", source):`."""

    def __init__(self, doing, path, shown=None):
        self.doing, self.path, self.shown = doing, path, shown

    def __enter__(self):
        return self

    def __exit__(self, kind, value, trace):
        if kind is not None and issubclass(kind, OSError) and value.errno is not None:
            raise Refused(failure_line(self.doing, self.path, value, self.shown)) from value
        return False
