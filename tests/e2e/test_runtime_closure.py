"""The portable runtime of the demo release is closed: the program and
everything it loads find each library they need inside the runtime or on the
base every Linux desktop has, and nothing the runtime carries is taken from
the system."""
import os
import re
import subprocess

from harness import BUILD, ReleaseCase

DEMO = os.path.join(BUILD, "demo-release")
RUNTIME = os.path.join(DEMO, "runtime")
BASE_LIST = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "release", "runtime", "runtime-base.txt")


def base_patterns():
    with open(BASE_LIST) as f:
        return [re.compile(line.strip()) for line in f if line.strip() and not line.startswith("#")]


def dynamic(path, tag):
    out = subprocess.run(["readelf", "-dW", path], capture_output=True, text=True, check=True).stdout
    return re.findall(r"\(" + tag + r"\)\s+[^[]*\[([^\]]*)\]", out)


def runtime_files(sub):
    folder = os.path.join(RUNTIME, sub)
    return sorted(os.path.join(d, f) for d, _, files in os.walk(folder) for f in files)


class RuntimeClosure(ReleaseCase):
    def setUp(self):
        super().setUp()
        self.release = DEMO  # run in place: nothing here writes to it

    def loaded_files(self):
        """The files the running program has mapped."""
        with open(f"/proc/{self.proc.pid}/maps") as f:
            return {line.split(None, 5)[5].strip() for line in f if len(line.split(None, 5)) == 6}

    def test_every_needed_library_is_in_the_runtime_or_on_the_base(self):
        # An environment that points at the system's Qt and asks for another
        # window system changes nothing.
        system_plugins = subprocess.run(["qtpaths6", "--plugin-dir"], capture_output=True, text=True,
                                        check=True).stdout.strip()
        self.start(QT_QPA_PLATFORM="wayland", QT_PLUGIN_PATH=system_plugins,
                   QT_QPA_PLATFORM_PLUGIN_PATH=os.path.join(system_plugins, "platforms"),
                   LD_LIBRARY_PATH=os.path.dirname(os.path.dirname(system_plugins)))  # .../qt6/plugins
        loaded = self.loaded_files()
        self.screen.move(*self.at(60, 300))
        self.screen.key("Escape")
        self.assertEqual(self.wait_exit(), 0)

        plugins = sorted(f for f in loaded if "/plugins/" in f)
        self.assertIn(os.path.join(RUNTIME, "plugins", "platforms", "libqxcb.so"), plugins)
        bundled = set(os.listdir(os.path.join(RUNTIME, "lib")))
        patterns = base_patterns()
        for path in [os.path.join(DEMO, "qvx-installer")] + plugins + runtime_files("lib"):
            for soname in dynamic(path, "NEEDED"):
                with self.subTest(file=path, needs=soname):
                    self.assertTrue(soname in bundled or any(p.fullmatch(soname) for p in patterns))
        for path in sorted(loaded):
            name = os.path.basename(path)
            with self.subTest(loaded=path):
                self.assertFalse("/plugins/" in path and not path.startswith(RUNTIME + "/"))
                if any(name == s or name.startswith(s + ".") for s in bundled):
                    self.assertEqual(os.path.dirname(path), os.path.join(RUNTIME, "lib"))

    def test_only_the_program_carries_a_run_path_and_it_is_its_own_folder(self):
        program = os.path.join(DEMO, "qvx-installer")
        # DT_RPATH, not DT_RUNPATH: it serves libraries loaded by libraries and
        # goes before LD_LIBRARY_PATH.
        self.assertEqual(dynamic(program, "RPATH"), ["$ORIGIN/runtime/lib"])
        self.assertEqual(dynamic(program, "RUNPATH"), [])
        for path in runtime_files("lib") + runtime_files("plugins"):
            with self.subTest(file=path):
                self.assertEqual(dynamic(path, "RPATH") + dynamic(path, "RUNPATH"), [])

    def test_licence_text_for_every_bundled_file(self):
        with open(os.path.join(RUNTIME, "licences", "packages.txt")) as f:
            lines = [line.split(": ", 1) for line in f.read().splitlines()]
        named = {name for _, names in lines for name in names.split()}
        for path in runtime_files("lib") + runtime_files("plugins"):
            with self.subTest(file=path):
                self.assertIn(os.path.basename(path), named)
        for package_version, _ in lines:
            package = package_version.split()[0]
            with self.subTest(package=package):
                self.assertGreater(os.path.getsize(os.path.join(RUNTIME, "licences", package + ".txt")), 0)
        # The fonts built into the program are covered too.
        self.assertTrue({"LiberationSans-Regular.ttf", "DejaVuSansMono.ttf"} <= named)

    def test_manifest_lists_every_file_and_the_newest_versions_needed(self):
        """install.sh reads runtime/manifest.txt: its files are those of lib/
        and plugins/, its versions the newest that the program or any of them
        needs."""
        with open(os.path.join(RUNTIME, "manifest.txt")) as f:
            entries = [line.rstrip("\n").split(" ", 1) for line in f if not line.startswith("#")]
        files = runtime_files("lib") + runtime_files("plugins")
        listed = [value.split(" ") for key, value in entries if key == "file"]
        self.assertEqual(sorted(os.path.join(RUNTIME, name) for name, _, _ in listed), files)
        # Each with the length and checksum cksum gives, which install.sh compares.
        for name, length, crc in listed:
            with open(os.path.join(RUNTIME, name), "rb") as f:
                said = subprocess.run(["cksum"], stdin=f, capture_output=True, text=True, check=True).stdout
            self.assertEqual(said.split()[:2], [crc, length], name)
        values = {key: value for key, value in entries if key != "file"}
        symbols = "".join(subprocess.run(["objdump", "-T", path], capture_output=True, text=True, check=True).stdout
                          for path in [os.path.join(DEMO, "qvx-installer")] + files)
        for key, prefix in (("glibc", "GLIBC"), ("glibcxx", "GLIBCXX")):
            with self.subTest(key=key):
                versions = set(re.findall(r"\(" + prefix + r"_([0-9.]+)\)", symbols))
                newest = max(versions, key=lambda v: [int(n) for n in v.split(".")])
                self.assertEqual(values[key], newest)
        self.assertTrue(values["systems"])


if __name__ == "__main__":
    import unittest

    unittest.main()
