"""Root file systems of a stock Debian (scripts/test-root) and programs
started inside them with chroot, in a mount namespace of their own so that
nothing stays mounted when they end."""
import os
import shlex
import subprocess
import sys

from harness import BUILD

ROOT = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..")
SKIPPED = 77  # the tests' SKIP_RETURN_CODE in ctest


def require_root():
    """Ends the test run as skipped when not root: debootstrap, chroot and
    mounts need it (CI runs as root)."""
    if os.geteuid() != 0:
        print("SKIPPED: building and entering root file systems needs root", file=sys.stderr)
        sys.exit(SKIPPED)


def root_fs(kind):
    """The cached root of the given kind ("minbase", "bare" or "bullseye"),
    built on first use."""
    result = subprocess.run([os.path.join(ROOT, "scripts", "test-root"), BUILD, kind],
                            capture_output=True, text=True)
    if result.returncode != 0:
        raise RuntimeError(f"scripts/test-root {kind} failed: {result.stderr}")
    return result.stdout.strip()


def packages_cache():
    """Where downloaded packages are kept between roots and runs."""
    return os.path.join(BUILD, "roots", "debs")


def chroot_command(root, argv, binds=(), user=None, cwd="/", hidden=(), scratch=None):
    """A command line that runs argv inside root, with /proc mounted and each
    (host folder, folder inside root) pair bound, as root or as user. The
    files that match the shell patterns in hidden (paths inside root) are
    taken away for this command only: it sees root through an overlay whose
    changes go to the host folder scratch."""
    steps = []
    if hidden:
        layers = {name: os.path.join(scratch, name) for name in ("upper", "work", "merged")}
        for folder in layers.values():
            os.makedirs(folder, exist_ok=True)
        options = f"lowerdir={root},upperdir={layers['upper']},workdir={layers['work']}"
        steps.append(f"mount -t overlay overlay -o {shlex.quote(options)} {shlex.quote(layers['merged'])}")
        root = layers["merged"]
        steps += [f"rm -f {shlex.quote(root)}{pattern}" for pattern in hidden]
    steps.append(f"mount -t proc proc {shlex.quote(os.path.join(root, 'proc'))}")
    for source, target in binds:
        steps.append(f"mount --bind {shlex.quote(source)} {shlex.quote(root + target)}")
    chroot = ["chroot"] + ([f"--userspec={user}"] if user else []) + [root]
    inner = f"cd {shlex.quote(cwd)} && exec {shlex.join(argv)}"
    steps.append(f"exec {shlex.join(chroot + ['/bin/sh', '-c', inner])}")
    return ["unshare", "--mount", "--propagation", "private", "/bin/sh", "-c", " && ".join(steps)]
