"""What make-release made, to be removed when it does not finish: folders and
files it created, and the contents of the empty output folder it was given.
Each is noted before it is made, so that an interruption at any moment
leaves nothing behind."""
import errno
import os
import shutil


class Leftovers:
    def __init__(self):
        self.made = []  # folders created, removed whole, and files created
        self.filled = []  # given folders, emptied

    def make_folder(self, path, mode=0o777):
        """Creates one folder, noted as made; one that was already there is
        not ours and stays."""
        self.made.append(path)
        try:
            os.mkdir(path, mode)
        except OSError:
            self.made.remove(path)
            raise

    def make_file(self, path):
        """Creates one new, empty file, noted as made; one that was already
        there is not ours and stays."""
        self.made.append(path)
        try:
            os.close(os.open(path, os.O_WRONLY | os.O_CREAT | os.O_EXCL, 0o666))
        except OSError:
            self.made.remove(path)
            raise

    def make_folders(self, path):
        """os.makedirs, the topmost folder it creates noted as made."""
        missing = []
        while not os.path.lexists(path):
            missing.append(path)
            path = os.path.dirname(path)
        if not os.path.isdir(path):
            raise NotADirectoryError(errno.ENOTDIR, os.strerror(errno.ENOTDIR), path)
        for level in reversed(missing):
            if level == missing[-1]:
                self.make_folder(level)
            else:
                os.mkdir(level)

    def fill(self, path):
        """path is a given folder whose contents are all ours."""
        self.filled.append(path)

    def remove_made(self, path):
        """Removes a folder made and noted, before the rest goes."""
        shutil.rmtree(path, ignore_errors=True)
        self.made.remove(path)

    def remove(self):
        for path in reversed(self.made):
            remove_entry(path)
        for folder in self.filled:
            try:
                names = os.listdir(folder)
            except OSError:
                continue
            for name in names:
                remove_entry(os.path.join(folder, name))
        self.made, self.filled = [], []


def remove_entry(path):
    if os.path.isdir(path) and not os.path.islink(path):
        shutil.rmtree(path, ignore_errors=True)
    else:
        try:
            os.unlink(path)
        except FileNotFoundError:
            pass
