"""scripts/setup on a fresh minimal Debian bookworm whose apt sources list
the components a fresh install lists (main non-free-firmware), once in the
classic one-line form and once in the deb822 form."""
import os
import re
import shutil
import subprocess
import unittest

from bare_debian import ROOT, chroot_command, packages_cache, require_root, root_fs

require_root()

NOBODY = "65534:65534"


def mirror_of(root):
    """The mirror debootstrap wrote into the root's own sources."""
    with open(os.path.join(root, "etc", "apt", "sources.list")) as f:
        return re.search(r"^deb\s+(\S+)\s+bookworm\b", f.read(), re.M).group(1)


def classic_sources(mirror):
    return {"etc/apt/sources.list": f"deb {mirror} bookworm main non-free-firmware\n"}


def deb822_sources(mirror):
    return {"etc/apt/sources.list": "",
            "etc/apt/sources.list.d/debian.sources":
                f"Types: deb\nURIs: {mirror}\nSuites: bookworm bookworm-updates\n"
                "Components: main non-free-firmware\n"
                "Signed-By: /usr/share/keyrings/debian-archive-keyring.gpg\n"}


class StockSetup(unittest.TestCase):
    def setUp(self):
        pristine = root_fs("minbase")
        self.root = pristine + "-setup"
        shutil.rmtree(self.root, ignore_errors=True)
        subprocess.run(["cp", "-a", pristine, self.root], check=True)
        shutil.copy(os.path.join(ROOT, "scripts", "setup"), os.path.join(self.root, "tmp", "setup"))
        os.makedirs(packages_cache(), exist_ok=True)

    def tearDown(self):
        shutil.rmtree(self.root, ignore_errors=True)

    def write_sources(self, files):
        for name, text in files.items():
            with open(os.path.join(self.root, name), "w") as f:
                f.write(text)

    def setup(self, user=None):
        # Downloaded packages go to a cache shared by both forms and by the
        # roots of the other tests.
        command = chroot_command(self.root, ["/tmp/setup"], user=user,
                                 binds=[(packages_cache(), "/var/cache/apt/archives")])
        return subprocess.run(command, capture_output=True, text=True,
                              env={"PATH": "/usr/sbin:/usr/bin:/sbin:/bin", "LANG": "C.UTF-8"})

    def check_installs_everything(self):
        result = self.setup()
        self.assertEqual(result.returncode, 0, result.stdout[-3000:] + result.stderr[-3000:])
        self.assertIn("setup: done", result.stdout)
        # Everything is there now: a second run needs neither root nor sudo.
        again = self.setup(user=NOBODY)
        self.assertEqual(again.returncode, 0, again.stderr)
        self.assertIn("setup: all dependencies present", again.stdout)

    def test_classic_sources_list(self):
        self.write_sources(classic_sources(mirror_of(self.root)))
        self.check_installs_everything()
        with open(os.path.join(self.root, "etc", "apt", "sources.list")) as f:
            self.assertRegex(f.read(), r"main non-free-firmware non-free\n")

    def test_deb822_sources(self):
        self.write_sources(deb822_sources(mirror_of(self.root)))
        self.check_installs_everything()
        with open(os.path.join(self.root, "etc", "apt", "sources.list.d", "debian.sources")) as f:
            self.assertIn("Components: main non-free-firmware non-free\n", f.read())


if __name__ == "__main__":
    unittest.main()
