"""Remembers which files passed a check, the way ccache remembers compiles.

A key is the SHA-256 of everything that can change a check's verdict on one
file: the file's preprocessed text (so every header it includes, comments
kept for NOLINT), the command that compiles it, the check's configuration and
the checking tool's version. Paths of the clone and its build folder are
written as placeholders first, so that two clones of one tree share entries.

Only passes are stored: a finding is never remembered, so a file with one is
checked again every time. An entry is a small JSON file that names its own
key; anything else found under that name (a damaged or foreign file) counts
as no entry. Entries are written under a temporary name and renamed, so two
runs at once never see half an entry.
"""
import hashlib
import json
import os
import re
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


def normalise(data, paths):
    """Writes each given folder (longest first) as a placeholder."""
    for i, path in sorted(enumerate(paths), key=lambda p: -len(p[1])):
        if path:
            data = data.replace(os.fsencode(path), b"<dir%d>" % i)
    return data


def preprocess(cmd, cwd, paths):
    """The preprocessed text of one compile command (comments kept), or None
    when the preprocessor fails: such a file is checked, never cached."""
    proc = subprocess.run(cmd, cwd=cwd, capture_output=True)
    if proc.returncode != 0:
        return None
    return normalise(proc.stdout, paths)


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
    path = _entry(kind, k)
    try:
        os.makedirs(os.path.dirname(path), exist_ok=True)
        fd, tmp = tempfile.mkstemp(dir=os.path.dirname(path), prefix=".tmp-")
        with os.fdopen(fd, "w", encoding="utf-8") as f:
            json.dump({"format": FORMAT, "key": k, "result": "pass"}, f)
        os.replace(tmp, path)
    except OSError:
        # A cache that cannot be written only costs the next run its time.
        pass


BATCH_TARGETS = ("quorvane_core", "quorvane_media", "quorvane_ui", "quorvane_devservice")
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
