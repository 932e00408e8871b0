#!/usr/bin/env python3
"""Stages the portable runtime of the program: every shared library and Qt
plugin it loads that is not on the base list (runtime-base.txt beside it), copied
into <release>/runtime/, with the licence texts of the packages they come from.

usage: stage_runtime.py <program> <qt plugin folder> <release folder>
                        [--embedded FILE ...] [--substitute SONAME=FILE ...]

The program finds runtime/lib through its own $ORIGIN-relative DT_RPATH and
sets its plugin path to runtime/plugins itself. --embedded names files built
into the program (fonts) whose licences must travel too. --substitute stages
a library the build made in place of the system's library of that soname
(ICU's data library: an empty one); its licence is that of the package whose
tools made it (--made-with).
"""
import argparse
import os
import re
import shutil
import subprocess
import sys

HERE = os.path.dirname(os.path.abspath(__file__))
RUNTIME = "runtime"

# The plugins the program loads: the X11 platform, the image readers Qt asks
# for when it decodes the window icon, and dead-key composition for typing.
PLUGINS = {
    "platforms": ["libqxcb.so"],
    "imageformats": None,  # every image reader Qt ships
    "platforminputcontexts": ["libcomposeplatforminputcontextplugin.so"],
}

README = """\
What the installer beside this folder needs on a desktop without Qt or UnRAR:
{size} in all (about {megabytes} MB).

lib/       the shared libraries it needs beyond what every Linux desktop has
plugins/   the Qt plugins it loads (X11 platform, image readers, key composition)
licences/  the licence texts of everything here and of the fonts built into the
           program; packages.txt says which file comes from which package

{substitutes}The program finds this folder next to itself. Copy the program and this folder
together, and keep the folder's name. The machine needs the GNU C library
{glibc} or newer and a C++ library with GLIBCXX_{glibcxx}.
"""

# What install.sh reads before it starts the program: "key value" lines.
MANIFEST = """\
# Read by install.sh before it starts the installer: the GNU C library and
# C++ library (GLIBCXX_) versions the installer and this folder need, systems
# that have them, and the files the installer loads from this folder (each
# with its length and POSIX checksum, as cksum prints them).
glibc {glibc}
glibcxx {glibcxx}
{systems}{files}"""

# The first releases of common distributions with (GNU C library, GLIBCXX_
# version of their libstdc++), oldest first within each family.
SYSTEMS = [
    ("Debian 11", "2.31", "3.4.28"),
    ("Debian 12", "2.36", "3.4.30"),
    ("Debian 13", "2.41", "3.4.33"),
    ("Ubuntu 20.04", "2.31", "3.4.28"),
    ("Ubuntu 22.04", "2.35", "3.4.30"),
    ("Ubuntu 24.04", "2.39", "3.4.33"),
]

# What a --substitute library is, for README.txt, by soname prefix.
SUBSTITUTE_NOTES = {
    "libicudata": """\
lib/{soname} is ICU's data library without data (an empty ICU data
package, made with ICU's icupkg and genccode). Qt Core needs ICU's code
libraries loaded, but the program reaches no ICU service that reads data: it
converts its texts itself (UTF-8 and Windows-1252), sorts folder names
with Qt's own case folding, and uses no collation, time zones or named
character sets of Qt; ICU's case mapping needs no data file. The system's
data library is 30 MB.

""",
}


def base_patterns():
    with open(os.path.join(HERE, "runtime-base.txt")) as f:
        lines = [line.strip() for line in f]
    return [re.compile(line) for line in lines if line and not line.startswith("#")]


def is_base(soname, patterns):
    return any(p.fullmatch(soname) for p in patterns)


def dynamic_entries(path, tag):
    """The values of one dynamic-section tag (NEEDED, RPATH, RUNPATH)."""
    out = subprocess.run(["readelf", "-dW", path], capture_output=True, text=True, check=True).stdout
    return re.findall(r"\(" + tag + r"\)\s+[^[]*\[([^\]]*)\]", out)


def library_index():
    """soname -> path of the 64-bit libraries the dynamic linker knows."""
    out = subprocess.run(["ldconfig", "-p"], capture_output=True, text=True, check=True).stdout
    index = {}
    for line in out.splitlines():
        m = re.match(r"\s*(\S+) \(([^)]*)\) => (\S+)", line)
        if m and "x86-64" in m.group(2):
            index.setdefault(m.group(1), m.group(3))
    return index


def plugin_files(plugin_dir):
    found = []
    for category, names in PLUGINS.items():
        folder = os.path.join(plugin_dir, category)
        if names is None:
            names = sorted(n for n in os.listdir(folder) if n.endswith(".so"))
        found += [(category, os.path.join(folder, n)) for n in names]
    return found


def collect(roots, patterns):
    """The libraries outside the base that the roots need, directly or
    through each other: soname -> path."""
    index = library_index()
    bundled, queue = {}, list(roots)
    while queue:
        for soname in dynamic_entries(queue.pop(), "NEEDED"):
            if is_base(soname, patterns) or soname in bundled:
                continue
            if soname not in index:
                sys.exit(f"stage_runtime: {soname} not found on this system")
            bundled[soname] = index[soname]
            queue.append(index[soname])
    return bundled


def newest_version_needed(paths, prefix):
    """The highest symbol version with the prefix that any of the files
    needs, e.g. "2.35" for GLIBC_."""
    found = set()
    for path in paths:
        out = subprocess.run(["objdump", "-T", path], capture_output=True, text=True, check=True).stdout
        found.update(re.findall(r"\b" + prefix + r"_([0-9.]+)\b", out))
    return max(found, key=version_key)


def version_key(version):
    return [int(n) for n in version.split(".")]


def first_systems(glibc, glibcxx):
    """The oldest release of each family in SYSTEMS that has both versions."""
    found = {}
    for name, has_glibc, has_glibcxx in SYSTEMS:
        family = name.split()[0]
        if family not in found and version_key(has_glibc) >= version_key(glibc) \
                and version_key(has_glibcxx) >= version_key(glibcxx):
            found[family] = name
    return list(found.values())


def write_manifest(folder, glibc, glibcxx):
    """manifest.txt: the versions and the loaded files (lib/, plugins/) that
    install.sh checks, each with its length and POSIX checksum."""
    files = sorted(os.path.relpath(os.path.join(parent, name), folder)
                   for sub in ("lib", "plugins")
                   for parent, _, names in os.walk(os.path.join(folder, sub)) for name in names)
    systems = first_systems(glibc, glibcxx)
    with open(os.path.join(folder, "manifest.txt"), "w") as f:
        f.write(MANIFEST.format(glibc=glibc, glibcxx=glibcxx,
                                systems=f"systems {', '.join(systems)}\n" if systems else "",
                                files="".join(f"file {name} {checksum(os.path.join(folder, name))}\n"
                                              for name in files)))


def checksum(path):
    """The file's length and POSIX checksum, as install.sh compares them
    with cksum's output when the start fails."""
    with open(path, "rb") as f:
        crc, length = subprocess.run(["cksum"], stdin=f, capture_output=True, text=True,
                                     check=True).stdout.split()[:2]
    return f"{length} {crc}"


def copy_file(source, target):
    os.makedirs(os.path.dirname(target), exist_ok=True)
    shutil.copy2(os.path.realpath(source), target)


def owning_packages(paths):
    """file -> Debian package, for files installed by packages. Merged /usr
    means a package may have registered /lib/... for /usr/lib/..."""
    candidates = {}
    for path in paths:
        real = os.path.realpath(path)
        alt = real[4:] if real.startswith("/usr/") else "/usr" + real
        candidates[real] = path
        candidates[alt] = path
    out = subprocess.run(["dpkg-query", "-S", *candidates], capture_output=True, text=True).stdout
    owners = {}
    for line in out.splitlines():
        package, _, file = line.partition(": ")
        if file in candidates:
            owners[candidates[file]] = package.split(":")[0]
    missing = [p for p in paths if p not in owners]
    if missing:
        sys.exit(f"stage_runtime: no package owns {missing}")
    return owners


def write_licences(folder, owners):
    licences = os.path.join(folder, "licences")
    os.makedirs(licences)
    lines = []
    for package in sorted(set(owners.values())):
        copyright = os.path.join("/usr/share/doc", package, "copyright")
        if not os.path.isfile(copyright):
            sys.exit(f"stage_runtime: {copyright} missing")
        shutil.copyfile(copyright, os.path.join(licences, package + ".txt"))
        version = subprocess.run(["dpkg-query", "-W", "-f=${Version}", package],
                                 capture_output=True, text=True, check=True).stdout
        files = sorted(os.path.basename(f) for f, p in owners.items() if p == package)
        lines.append(f"{package} {version}: {' '.join(files)}\n")
    with open(os.path.join(licences, "packages.txt"), "w") as f:
        f.writelines(lines)


def stage(program, plugin_dir, release, embedded, substitutes, made_with):
    patterns = base_patterns()
    plugins = plugin_files(plugin_dir)
    libraries = collect([program] + [p for _, p in plugins], patterns)
    unused = set(substitutes) - set(libraries)
    if unused:
        sys.exit(f"stage_runtime: nothing loads {sorted(unused)}, which --substitute replaces")
    folder = os.path.join(release, RUNTIME)
    shutil.rmtree(folder, ignore_errors=True)
    for soname, path in libraries.items():
        copy_file(substitutes.get(soname, path), os.path.join(folder, "lib", soname))
    for category, path in plugins:
        copy_file(path, os.path.join(folder, "plugins", category, os.path.basename(path)))
    # The program's DT_RPATH serves every library it loads, but only those
    # without a run path of their own; a bundled file with one could reach
    # past the runtime.
    for path in [substitutes.get(s, p) for s, p in libraries.items()] + [p for _, p in plugins]:
        if dynamic_entries(path, "RPATH") or dynamic_entries(path, "RUNPATH"):
            sys.exit(f"stage_runtime: {path} carries its own run path")
    owners = owning_packages([p for s, p in libraries.items() if s not in substitutes] +
                             [p for _, p in plugins] + embedded + made_with)
    # A substitute goes under the package of the tools that made it.
    makers = {owners.pop(tool) for tool in made_with}
    if substitutes and len(makers) != 1:
        sys.exit("stage_runtime: --made-with must name the tools of one package")
    for soname in substitutes:
        owners[libraries[soname]] = next(iter(makers))
    write_licences(folder, owners)
    elf_files = [program] + list(libraries.values()) + [p for _, p in plugins]
    glibc = newest_version_needed(elf_files, "GLIBC")
    glibcxx = newest_version_needed(elf_files, "GLIBCXX")
    write_manifest(folder, glibc, glibcxx)
    write_readme(folder, glibc=glibc, glibcxx=glibcxx,
                 substitutes="".join(SUBSTITUTE_NOTES.get(s.split(".so")[0], "").format(soname=s)
                                     for s in sorted(substitutes)))
    print(f"stage_runtime: {folder} holds {folder_bytes(folder):,} bytes")


def folder_bytes(folder):
    """The folder's size as "du -sb" counts it: the apparent size of every
    file and folder in it, the folder itself included."""
    total = os.lstat(folder).st_size
    for parent, folders, files in os.walk(folder):
        total += sum(os.lstat(os.path.join(parent, n)).st_size for n in folders + files)
    return total


def write_readme(folder, **values):
    """README.txt states the size of the folder it lies in, itself included:
    written again until the size it states holds."""
    path = os.path.join(folder, "README.txt")
    size = folder_bytes(folder)
    while True:
        text = README.format(size=f"{size:,} bytes", megabytes=f"{size / 1e6:.1f}", **values)
        with open(path, "w") as f:
            f.write(text)
        if folder_bytes(folder) == size:
            return
        size = folder_bytes(folder)


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("program")
    parser.add_argument("plugin_dir")
    parser.add_argument("release")
    parser.add_argument("--embedded", nargs="*", default=[])
    parser.add_argument("--substitute", nargs="*", default=[], metavar="SONAME=FILE")
    parser.add_argument("--made-with", nargs="*", default=[], metavar="TOOL")
    args = parser.parse_args()
    substitutes = dict(item.split("=", 1) for item in args.substitute)
    stage(args.program, args.plugin_dir, args.release, args.embedded, substitutes, args.made_with)


if __name__ == "__main__":
    main()
