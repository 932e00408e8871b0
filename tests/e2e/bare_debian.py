"""Root file systems of a stock Debian bookworm (scripts/test-root) and
programs started inside them with chroot, in a mount namespace of their own
so that nothing stays mounted when they end."""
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
    """The cached root of the given kind ("minbase" or "bare"), built on
    first use."""
    result = subprocess.run([os.path.join(ROOT, "scripts", "test-root"), BUILD, kind],
                            capture_output=True, text=True)
    if result.returncode != 0:
        raise RuntimeError(f"scripts/test-root {kind} failed: {result.stderr}")
    return result.stdout.strip()


def packages_cache():
    """Where downloaded packages are kept between roots and runs."""
    return os.path.join(BUILD, "roots", "debs")


def chroot_command(root, argv, binds=(), user=None, cwd="/"):
    """A command line that runs argv inside root, with /proc mounted and each
    (host folder, folder inside root) pair bound, as root or as user."""
    steps = [f"mount -t proc proc {shlex.quote(os.path.join(root, 'proc'))}"]
    for source, target in binds:
        steps.append(f"mount --bind {shlex.quote(source)} {shlex.quote(root + target)}")
    chroot = ["chroot"] + ([f"--userspec={user}"] if user else []) + [root]
    inner = f"cd {shlex.quote(cwd)} && exec {shlex.join(argv)}"
    steps.append(f"exec {shlex.join(chroot + ['/bin/sh', '-c', inner])}")
    return ["unshare", "--mount", "--propagation", "private", "/bin/sh", "-c", " && ".join(steps)]
