"""The checks of what make-release is given. Bad input ends here with one
line naming the problem, before anything is made."""
import os
import stat

from .failures import failing_as
from .layout import RESERVED, SIZE, VALUE_LIMIT, VOLUME
from .report import Refused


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


def raise_error(error):
    raise error


def source_entry(path):
    """"folder" or the size of a file rar can read; links followed as rar
    follows them."""
    try:
        info = os.stat(path)
    except FileNotFoundError:
        raise Refused(f"{path} in the source folder is a link to nothing")
    if stat.S_ISDIR(info.st_mode):
        return "folder"
    if not stat.S_ISREG(info.st_mode):
        raise Refused(f"{path} in the source folder is neither a file nor a folder")
    # rar would pass over a file it cannot open with a warning only
    os.close(os.open(path, os.O_RDONLY | os.O_NONBLOCK))
    return info.st_size


def source_entries(source):
    """Relative path -> "folder" or the file's size, of everything below
    source; a folder or file that cannot be read is refused."""
    entries = {}
    with failing_as("cannot read the source", source):
        for parent, folders, files in os.walk(source, followlinks=True, onerror=raise_error):
            for name in folders + files:
                path = os.path.join(parent, name)
                entries[os.path.relpath(path, source)] = source_entry(path)
    return entries


def check_folders(args):
    source = os.path.abspath(args.source)
    if not os.path.exists(source):
        raise Refused(f"source folder {args.source} does not exist")
    if not os.path.isdir(source):
        raise Refused(f"source {args.source} is not a folder")
    with failing_as("cannot read the source", args.source):
        if not os.listdir(source):
            raise Refused(f"source folder {args.source} is empty")
    output = os.path.abspath(args.output)
    if os.path.lexists(output):
        if not os.path.isdir(output):
            raise Refused(f"output {args.output} is not a folder")
        with failing_as("cannot read the output folder", args.output):
            if os.listdir(output):
                raise Refused(f"output folder {args.output} is not empty")
    real_source, real_output = os.path.realpath(source), os.path.realpath(output)
    if os.path.commonpath([real_source, real_output]) == real_source:
        raise Refused(f"output folder {args.output} lies inside the source folder")
    return source, output


def check_titles(args):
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
    return values


def check_texts(args, values):
    texts = {}
    for key, what, path in (("NFOFILE", "--nfo", args.nfo), ("DIZFILE", "--diz", args.diz)):
        if path is None:
            continue
        if not os.path.isfile(path):
            raise Refused(f"{what} text {path} not found" if not os.path.lexists(path)
                          else f"{what} text {path} is not a file")
        with failing_as(f"cannot read the {what} text", path):
            os.close(os.open(path, os.O_RDONLY))
        name = os.path.basename(path)
        if name in RESERVED or VOLUME.match(name):
            raise Refused(f"{what} text's name {name} is one the release's own files take")
        values[key] = check_value(f"{what} text's name", name)
        texts[name] = os.path.abspath(path)
    if args.nfo and args.diz and os.path.basename(args.nfo) == os.path.basename(args.diz) and \
            os.path.realpath(args.nfo) != os.path.realpath(args.diz):
        raise Refused(f"--nfo and --diz are two files of one name, {os.path.basename(args.nfo)}")
    return texts


def check_input(args):
    """(source, output, install.ini's values, texts by name, the source's
    entries) from the parsed arguments."""
    source, output = check_folders(args)
    values = check_titles(args)
    texts = check_texts(args, values)
    if args.volume_size is not None and not SIZE.match(args.volume_size):
        raise Refused(f"--volume-size {args.volume_size} is not a size rar takes (a number, "
                      "optionally followed by k, m or g, e.g. 50m)")
    return source, output, values, texts, source_entries(source)
