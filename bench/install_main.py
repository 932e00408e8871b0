"""Runs the installation benchmark: the local forms (install_bench.py), the
media (media_bench.py), or both.

    bench/install [cache folder] [turns] [--part local|media|all|check]
                  [--forms one,volumes,small] [--speeds 300,100,30]

--forms names the forms by their folders in the cache: "one" (one archive),
"volumes" (100 MB volumes), "small" (many small files); the media part takes
only the first two. --speeds gives the media's MB/s. "check" (not part of
"all") times the installation with the room check and without it
(room_check_bench.py).
"""
import argparse
import os
import sys

sys.path.insert(0, os.path.join(os.path.dirname(__file__), "..", "tests", "e2e"))
import harness  # noqa: E402
import install_bench  # noqa: E402
import media_bench  # noqa: E402
import room_check_bench  # noqa: E402

MEDIA_FORMS = ("one", "volumes")


def arguments():
    parser = argparse.ArgumentParser(prog="bench/install")
    parser.add_argument("cache", nargs="?", default="/tmp/qvx-install-bench")
    parser.add_argument("turns", nargs="?", type=int, default=5)
    parser.add_argument("--part", choices=("local", "media", "all", "check"), default="all")
    parser.add_argument("--forms", default="one,volumes,small")
    parser.add_argument("--speeds", default="300,100,30")
    return parser.parse_args()


def form_key(form):
    return os.path.basename(os.path.dirname(form.archive))


def main():
    args = arguments()
    cache = os.path.abspath(args.cache)
    chosen = args.forms.split(",")
    forms = install_bench.prepare(cache, lambda form: form_key(form) in chosen)
    work = os.path.join(cache, "w")
    os.makedirs(work, exist_ok=True)
    screen = harness.Screen()
    try:
        if args.part in ("local", "all"):
            install_bench.run_local(screen, cache, work, forms, args.turns)
        if args.part in ("media", "all"):
            media_bench.run_media(screen, cache, work,
                                  [f for f in forms if form_key(f) in MEDIA_FORMS],
                                  [int(s) for s in args.speeds.split(",")], args.turns)
        if args.part == "check":
            room_check_bench.run_check(screen, cache, work, forms,
                                       [f for f in forms if form_key(f) in MEDIA_FORMS],
                                       [int(s) for s in args.speeds.split(",")], args.turns)
    finally:
        screen.close()


if __name__ == "__main__":
    main()
