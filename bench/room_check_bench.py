"""What the room check costs an installation: the time from the click on
"ok" to the first entry, and to "Done!" on screen, with the check and
without it (the program of a build made with -DQVX_ROOM_CHECK=OFF), from a
local disk and from qvx_paced_medium at the given speeds, mounted fresh for
every installation.

The check reads the archive's entries while the folder is chosen (the
benchmark's clicks take about a second from "install" to "ok", less than a
person does) and waits for them at most 100 ms after the press on "ok". The
first entry is timed from the click (the press shows for 100 ms first) to
the entry appearing in the destination: the run names each entry to the
window just before the library makes it. Each installation runs with the
probe following the writes to the destination, which costs the kernel an
event per write: "Done!" times are a little longer than bench/install's.
"""
import os
import shutil
import subprocess

import harness
import install_bench as bench
import media_bench as media

UNCHECKED = os.path.join(os.environ.get("QVX_BENCH_UNCHECKED_BUILD", ""), "qvx-installer")
VARIANTS = ("checked", "unchecked")
WALK = os.path.join(bench.BUILD, "bench", "qvx_bench_entry_walk")


def walk_text(archive):
    """qvx_bench_entry_walk's line: the entries, their bytes and the ms
    reading them took."""
    return subprocess.run([WALK, archive], capture_output=True, text=True).stdout.strip()


def medium_walk_text(cache, source, archive_name, speed):
    mount = os.path.join(cache, "medium")
    os.makedirs(mount, exist_ok=True)
    medium = harness.PacedMedium(source, mount, speed, program=media.PACED_MEDIUM)
    try:
        return walk_text(os.path.join(mount, archive_name))
    finally:
        medium.unmount()


def use_program(folder, variant):
    """The release folder's program as the variant wants it."""
    if variant == "unchecked":
        shutil.copy2(UNCHECKED, os.path.join(folder, "qvx-installer"))
    else:
        shutil.copy2(os.path.join(bench.BUILD, "demo-release", "qvx-installer"),
                     os.path.join(folder, "qvx-installer"))


def install(screen, work, release):
    """One installation by clicks: (s to the first entry, s to "Done!"),
    both from the click on "ok"; checks that it is complete."""
    figures, run = bench.run_program(screen, work, release, watch=True)
    if figures["first_entry"] < 0:
        raise RuntimeError("no entry appeared in the destination")
    return figures["first_entry"] / 1000, figures["done"] / 1000, run.tree


def local_install(screen, cache, work, form, variant):
    release = bench.release_folder(cache, form)
    use_program(release, variant)
    return install(screen, work, release)


def medium_install(screen, cache, work, source, speed, variant):
    use_program(source, variant)
    mount = os.path.join(cache, "medium")
    os.makedirs(mount, exist_ok=True)
    medium = harness.PacedMedium(source, mount, speed, program=media.PACED_MEDIUM)
    try:
        return install(screen, work, mount)
    finally:
        medium.unmount()


def run_place(label, turns, one, walk):
    """Turns of both variants, in an order that turns round; prints each turn
    and the medians."""
    print(f"\n{label}; reading the entries alone: {walk}")
    print("turn  first entry s checked/unchecked  done s checked/unchecked")
    rows = []
    for number in range(turns):
        order = VARIANTS[number % 2:] + VARIANTS[:number % 2]
        results = {variant: one(variant) for variant in order}
        if results["checked"][2] != results["unchecked"][2]:
            raise RuntimeError(f"extraction incomplete: {results}")
        rows.append(results)
        c, u = results["checked"], results["unchecked"]
        print(f"{number:4d}  {c[0]:7.3f} / {u[0]:7.3f}{'':16}{c[1]:7.3f} / {u[1]:7.3f}", flush=True)
    med = {v: [bench.median(r[v][i] for r in rows) for i in (0, 1)] for v in VARIANTS}
    c, u = med["checked"], med["unchecked"]
    print(f"med.  {c[0]:7.3f} / {u[0]:7.3f}{'':16}{c[1]:7.3f} / {u[1]:7.3f}   "
          f"check costs {1000 * (c[0] - u[0]):+.0f} ms to the first entry, "
          f"{1000 * (c[1] - u[1]):+.0f} ms to \"Done!\"")
    return label, c, u


def run_check(screen, cache, work, forms, media_forms, speeds, turns):
    summary = []
    for form in forms:
        summary.append(run_place(f"{form.name}, local disk", turns,
                                 lambda v, form=form: local_install(screen, cache, work, form, v),
                                 walk_text(form.archive)))
    for form in media_forms:
        source = media.medium_source(cache, form)
        for speed in speeds:
            summary.append(run_place(
                f"{form.name}, medium at {speed} MB/s", turns,
                lambda v, form=form, speed=speed: medium_install(screen, cache, work, source,
                                                                 speed, v),
                medium_walk_text(cache, source, os.path.basename(form.archive), speed)))
        shutil.rmtree(source, ignore_errors=True)
    print("\nmedians (s), checked / unchecked: place, to the first entry, to \"Done!\"")
    for label, c, u in summary:
        print(f"  {label:<32} {c[0]:6.3f} / {u[0]:6.3f}   {c[1]:7.3f} / {u[1]:7.3f}")
