"""Remembers which files passed a check, the way ccache remembers compiles.

A key is the SHA-256 of everything that can change a check's verdict on one
file: the file's preprocessed text (so every header it includes, comments
kept for NOLINT; or without comments and with the text of every file read),
the command that compiles it, the check's configuration and the checking
tool's version. Paths of the clone and its build folder are
written as placeholders first, so that two clones of one tree share entries.

Only passes are stored: a finding is never remembered, so a file with one is
checked again every time. An entry is a small JSON file that names its own
key; anything else found under that name (a damaged or foreign file) counts
as no entry. Entries are written under a temporary name and renamed, so two
runs at once never see half an entry.

Preprocessing every file again costs most of a run whose files all passed
before, so a pass also leaves a manifest, as ccache's direct mode does: keyed
by the file's name, its command, the configuration and the tool, it lists
every file the preprocessor read with the SHA-256 of its text, the folders
outside the clone they came from with their modification times, and the key
the preprocessed text gave. When every listed file still has its text and no
such folder, nor any include folder of the command outside the clone, has
changed (a header added there might now be found first), that key stands for the preprocessed text without running the
preprocessor. Anything else, or a manifest that cannot be read, means
preprocessing as before. A new header inside the clone that the include
order would find before one listed is not noticed; the clone's include
folders hold no two headers of one name.
"""
import hashlib
import json
import os
import re
import shlex
import subprocess
import tempfile

FORMAT = "quorvane-check-pass-1"


def jobs():
    """How many checks run at once: QUORVANE_JOBS, as for the build, so that
    a run asked to share the machine does not take every core here."""
    try:
        return max(1, int(os.environ.get("QUORVANE_JOBS", "")))
    except ValueError:
        return os.cpu_count() or 2


def cache_dir(kind):
    base = os.environ.get("QUORVANE_CHECK_CACHE") or os.path.join(
        os.path.expanduser("~"), ".cache", "quorvane-checks")
    return os.path.join(base, kind)


def tool_version(cmd):
    try:
        return subprocess.run(cmd + ["--version"], text=True, capture_output=True).stdout
    except OSError:
        return ""


# clang-tidy as scripts/check-tidy and scripts/check-coawait run it: the
# coroutine queries of .clang-tidy (custom-coawait-*) run only with the flag.
TIDY = ["clang-tidy-22", "--experimental-custom-checks"]


# Where scripts/check-tidy keeps, in the build folder, the compile commands
# of the files it checks on their own.
TIDY_DATABASE = os.path.join("tidy", "db")


def tidy_config(root):
    """Besides a unit, what decides scripts/check-tidy's verdict on it:
    .clang-tidy and the script."""
    parts = []
    for name in (os.path.join(root, ".clang-tidy"), os.path.join(root, "scripts", "check-tidy")):
        with open(name, encoding="utf-8") as f:
            parts.append(f.read())
    return "\0".join(parts)


def tidy_unit(entry, root, build, config, version):
    """A compile entry (for clang) as scripts/check-tidy keys its passes."""
    paths = [root, build]
    return Unit("tidy", normalise(entry["command"].encode("utf-8"), paths), config, version, paths)


def for_clang(command):
    """A compile command of the build as clang takes it: g++ spellings that
    clang does not know dropped (C++20 turns coroutines on), and no ccache."""
    return command.replace(" -fcoroutines", "").replace(" -Wno-subobject-linkage", "").replace(
        "/usr/bin/ccache ", "")


def preprocess_command(entry):
    """The entry's compile command as clang's preprocessor, comments kept.
    Without warnings: with -Werror, one that clang gives and g++ does not
    (__COUNTER__ in Google Benchmark's macros) failed the preprocessing, and
    so the pass was never remembered."""
    args = shlex.split(entry["command"])
    out, skip = ["clang++-22", "-E", "-C", "-w"], False
    for a in args[1:]:
        if skip:
            skip = False
        elif a == "-o":
            skip = True
        elif a != "-c":
            out.append(a)
    return out


def normalise(data, paths):
    """Writes each given folder (longest first) as a placeholder."""
    for i, path in sorted(enumerate(paths), key=lambda p: -len(p[1])):
        if path:
            data = data.replace(os.fsencode(path), b"<dir%d>" % i)
    return data


def key(kind, text, command, config, version):
    h = hashlib.sha256()
    for part in (FORMAT, kind, command, config, version):
        data = part if isinstance(part, bytes) else part.encode("utf-8")
        h.update(len(data).to_bytes(8, "little"))
        h.update(data)
    h.update(len(text).to_bytes(8, "little"))
    h.update(text)
    return h.hexdigest()


def _entry(kind, k):
    return os.path.join(cache_dir(kind), k[:2], k)


def passed(kind, k):
    try:
        with open(_entry(kind, k), encoding="utf-8") as f:
            entry = json.load(f)
    except (OSError, ValueError, UnicodeDecodeError):
        return False
    return isinstance(entry, dict) and entry.get("format") == FORMAT and entry.get("key") == k \
        and entry.get("result") == "pass"


def record_pass(kind, k):
    _write(kind, k, {"format": FORMAT, "key": k, "result": "pass"})


def _write(kind, k, entry):
    path = _entry(kind, k)
    try:
        os.makedirs(os.path.dirname(path), exist_ok=True)
        fd, tmp = tempfile.mkstemp(dir=os.path.dirname(path), prefix=".tmp-")
        with os.fdopen(fd, "w", encoding="utf-8") as f:
            json.dump(entry, f)
        os.replace(tmp, path)
    except OSError:
        # A cache that cannot be written only costs the next run its time.
        pass


MANIFEST_FORMAT = "quorvane-check-manifest-1"
# Line markers of the preprocessor: # 12 "path" flags
LINE_MARKER = re.compile(rb'^# \d+ "((?:[^"\\]|\\.)*)"', re.M)
_hashes = {}


def direct_key(kind, command, config, version):
    """The manifest's key: everything but the files the preprocessor reads."""
    return key(kind + "-direct", b"", command, config, version)


class Unit:
    """One file or batch to check: whether it passed before, found through
    its manifest or by preprocessing it, and the records of a new pass.

    command (bytes, normalised) names the file and every flag; preprocessor
    is the command that prints its preprocessed text in cwd."""

    def __init__(self, kind, command, config, version, paths):
        self.kind, self.paths = kind, paths
        self.command, self.config, self.version = command, config, version
        self.dkey = direct_key(kind, command, config, version)
        self.key = None
        self.raw = None  # the preprocessed text, when it was made
        self.error = ""
        self.by_manifest = False

    def passed_by_manifest(self):
        """Whether the manifest of a pass still stands for the text, without
        preprocessing."""
        k = lookup_direct(self.kind, self.dkey, self.paths)
        if k is not None and passed(self.kind, k):
            self.key, self.by_manifest = k, True
            return True
        return False

    def passed_before(self, preprocessor, cwd, texts_read=False):
        """texts_read: the preprocessor drops comments, so the key also holds
        the text of every file it read (g++ keeps comments at six times the
        cost of dropping them; clang at about none)."""
        if self.passed_by_manifest():
            return True
        proc = subprocess.run(preprocessor, cwd=cwd, capture_output=True)
        if proc.returncode != 0:
            self.error = proc.stderr.decode("utf-8", "replace")
            return False
        self.raw, self.cwd = proc.stdout, cwd
        self.searched = include_folders(preprocessor, cwd)
        text = normalise(proc.stdout, self.paths)
        if texts_read:
            listed = []
            for path in sorted(set(files_read(proc.stdout, cwd))):
                digest = _file_hash(path, self.paths)
                if digest is None:
                    self.error = f"cannot read {path}"
                    self.raw = None
                    return False
                listed.append(normalise(os.fsencode(path), self.paths) + b"\0" + digest.encode())
            text += b"\0files\0" + b"\n".join(listed)
        self.key = key(self.kind, text, self.command, self.config, self.version)
        if passed(self.kind, self.key):
            record_direct(self.kind, self.dkey, self.key, self.raw, cwd, self.paths, self.searched)
            return True
        return False

    def record_pass(self):
        """Only after passed_before preprocessed the file successfully."""
        if self.key is None or self.raw is None:
            return
        record_pass(self.kind, self.key)
        record_direct(self.kind, self.dkey, self.key, self.raw, self.cwd, self.paths, self.searched)


def _file_hash(path, paths):
    """SHA-256 of a file's text with the clone's folders as placeholders
    (generated files in the build folder may name them), memoised for the
    run; None when it cannot be read."""
    if path not in _hashes:
        try:
            with open(path, "rb") as f:
                data = f.read()
            _hashes[path] = hashlib.sha256(normalise(data, paths)).hexdigest()
        except OSError:
            _hashes[path] = None
    return _hashes[path]


def _mtime(folder):
    try:
        return os.stat(folder).st_mtime_ns
    except OSError:
        return None


def _inside(path, paths):
    return any(p and (path == p or path.startswith(p.rstrip(os.sep) + os.sep)) for p in paths)


def _denormalise(name, paths):
    m = re.fullmatch(r"<dir(\d+)>(.*)", name, re.S)
    if not m:
        return name
    i = int(m.group(1))
    return paths[i] + m.group(2) if i < len(paths) and paths[i] else None


def read_manifest(kind, dkey, paths):
    """The manifest stored under dkey when every file it lists still has its
    text and no folder it lists has changed, else None."""
    try:
        with open(_entry(kind, dkey), encoding="utf-8") as f:
            entry = json.load(f)
        if not isinstance(entry, dict) or entry.get("format") != MANIFEST_FORMAT or entry.get("key") != dkey:
            return None
        files, folders = entry["files"], entry["folders"]
        if not files:
            return None
        for name, digest in files:
            path = _denormalise(name, paths)
            if path is None or _file_hash(path, paths) != digest:
                return None
        for folder, mtime in folders:
            if _mtime(folder) != mtime:
                return None
    except (OSError, ValueError, UnicodeDecodeError, KeyError, TypeError):
        return None
    return entry


def lookup_direct(kind, dkey, paths):
    """The key of the preprocessed text the manifest promises, or None."""
    entry = read_manifest(kind, dkey, paths)
    result = entry.get("result") if entry else None
    return result if isinstance(result, str) else None


def include_folders(command, cwd):
    """The folders a compile command's -I, -isystem, -iquote and -idirafter
    name."""
    found, take = [], False
    for arg in command:
        if take:
            found.append(arg)
            take = False
        elif arg in ("-I", "-isystem", "-iquote", "-idirafter"):
            take = True
        elif arg.startswith("-I"):
            found.append(arg[2:])
        elif arg.startswith("-isystem"):
            found.append(arg[len("-isystem"):])
    return [os.path.normpath(os.path.join(cwd, f)) for f in found]


def record_direct(kind, dkey, result, raw, cwd, paths, searched=()):
    """Writes the manifest of a pass: the files the raw preprocessed text
    names in its line markers, and the folders outside the clone that were
    searched for them."""
    write_manifest(kind, dkey, {"result": result}, files_read(raw, cwd), paths, searched)


def files_read(raw, cwd):
    """The files a preprocessed text names in its line markers, in order."""
    names = []
    for m in LINE_MARKER.finditer(raw):
        name = os.fsdecode(m.group(1).replace(b'\\\\', b'\\'))
        if not name.startswith("<"):  # <built-in>, <command-line>
            names.append(os.path.normpath(os.path.join(cwd, name)))
    return names


def write_manifest(kind, dkey, content, files, paths, searched=()):
    """Stores content under dkey with the text of each of the files read and
    the folders outside the clone they and the searched folders are."""
    hashes, folders = {}, {}
    for folder in searched:
        if not _inside(folder, paths):
            folders[folder] = _mtime(folder)
    for path in files:
        if path in hashes:
            continue
        digest = _file_hash(path, paths)
        if digest is None:
            return
        hashes[path] = digest
        if not _inside(path, paths):
            folder = os.path.dirname(path)
            folders[folder] = _mtime(folder)
    if not hashes:
        return
    _write(kind, dkey, {
        **content, "format": MANIFEST_FORMAT, "key": dkey,
        "files": [[normalise(os.fsencode(p), paths).decode("utf-8", "surrogateescape"), d] for p, d in hashes.items()],
        "folders": [[f, t] for f, t in folders.items()]})


BATCH_TARGETS = ("quorvane_core", "quorvane_media", "quorvane_ui", "quorvane_devservice",
                 "quorvane_testsupport_core", "quorvane_testsupport_ui")
# The tests' batches, one executable each (CMakeLists.txt); their hoisted
# header includes are not sources of the batch.
TEST_BATCH_PREFIX = "tst_batch_"
BATCH_INCLUDE = re.compile(r'^#include "([^"]+)"', re.M)


def unity_batches(build):
    """The src/ libraries' and the tests' unity batches in the build's compile commands:
    {batch path: (compile entry, [its source files])}; empty without a unity
    build. Checking a batch parses the headers its files share once."""
    try:
        with open(os.path.join(build, "compile_commands.json"), encoding="utf-8") as f:
            entries = json.load(f)
    except (OSError, ValueError):
        return {}
    batches = {}
    for e in entries:
        path = os.path.realpath(e["file"])
        folder = os.path.dirname(path)
        target = os.path.basename(folder)
        if os.path.dirname(folder) != os.path.join(os.path.realpath(build), "unity") \
                or not (target in BATCH_TARGETS or target.startswith(TEST_BATCH_PREFIX)):
            continue
        try:
            with open(path, encoding="utf-8") as f:
                sources = [os.path.realpath(os.path.join(folder, n)) for n in BATCH_INCLUDE.findall(f.read())
                           if n.endswith(".cpp")]
        except OSError:
            continue
        batches[path] = (e, sources)
    return batches


def changed_files(root):
    """The .cpp files the branch changed against main, committed or not (on
    main itself: what is not committed yet)."""
    def git(*args):
        return subprocess.run(["git", *args], cwd=root, text=True, capture_output=True, check=True).stdout
    base = "HEAD"
    try:
        base = git("merge-base", "HEAD", "main").strip() or "HEAD"
    except subprocess.CalledProcessError:
        pass
    try:
        names = git("diff", "--name-only", base).split() + git("ls-files", "--others", "--exclude-standard").split()
    except (OSError, subprocess.CalledProcessError):
        return []  # not a clone: nothing is known to have changed
    return [os.path.join(root, n) for n in names if n.endswith(".cpp")]
