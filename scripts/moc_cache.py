#!/usr/bin/env python3
"""Runs moc for CMake's AUTOMOC and remembers its output, the way ccache
remembers compiles: a fresh clone otherwise runs moc over every header and
test file again, and moc reads every header those include, most of a second
each.

  moc_cache.py MOC SOURCE_DIR BUILD_DIR [moc arguments]

QUORVANE_MOC_SKIP_INCLUDES, a ;-separated list of folders, takes those
include folders out of moc's arguments (the build gives the compiler's own).

An output is kept under a key of moc's arguments (the clone's and the build
folder's paths as placeholders) and moc itself, with the files moc read (its
dependency file) and the SHA-256 of each, and the include folders outside the
clone with their modification times (check_cache's manifests). When all of
them are as listed, the output and the dependency file are written without
running moc. Anything unexpected in the arguments, an entry that cannot be
read or a failing moc means moc runs as it would without this script; only
a successful run is kept.
"""
import os
import re
import subprocess
import sys

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import check_cache  # noqa: E402

KIND = "moc"


def parse(args):
    """(output, dependency file or None, input) or None when the arguments
    are not the plain form AUTOMOC gives."""
    output = depfile = None
    i = 0
    while i < len(args):
        a = args[i]
        if a.startswith("@"):
            return None  # an option file: its text would be part of the key
        if a == "-o" and i + 1 < len(args):
            output = args[i + 1]
            i += 1
        elif a == "--dep-file-path" and i + 1 < len(args):
            depfile = args[i + 1]
            i += 1
        i += 1
    source = args[-1] if args else ""
    if not output or source.startswith("-") or not os.path.isfile(source):
        return None
    if "--output-dep-file" in args and not depfile:
        depfile = output + ".d"
    return output, depfile, source


def dependencies(text):
    """The files a make-style dependency file lists after its target."""
    text = text.replace("\\\n", " ")
    _, _, rest = text.partition(": ")
    return [name.replace("\\ ", " ") for name in re.findall(r"(?:\\ |\S)+", rest)]


def without_includes(args, skipped):
    """The arguments less the include folders in `skipped` (both -Idir and
    -I dir). AUTOMOC passes moc the compiler's own folders too: moc never
    needs the standard library's or /usr/include's headers (they hold no
    class it generates code for, and it skips an include it cannot find),
    and reading them made up most of each run."""
    if not skipped:
        return list(args)
    out = []
    i = 0
    while i < len(args):
        a = args[i]
        if a == "-I" and i + 1 < len(args):
            if os.path.normpath(args[i + 1]) not in skipped:
                out += [a, args[i + 1]]
            i += 2
            continue
        if a.startswith("-I") and os.path.normpath(a[2:]) in skipped:
            i += 1
            continue
        out.append(a)
        i += 1
    return out


def write(path, text):
    os.makedirs(os.path.dirname(os.path.abspath(path)), exist_ok=True)
    tmp = f"{path}.tmp{os.getpid()}"
    with open(tmp, "wb") as f:
        f.write(text)
    os.replace(tmp, path)


def main():
    moc, root, build = sys.argv[1:4]
    skipped = {os.path.normpath(d) for d in os.environ.get("QUORVANE_MOC_SKIP_INCLUDES", "").split(";") if d}
    args = without_includes(sys.argv[4:], skipped)
    parsed = parse(args)
    if parsed is None or os.environ.get("QUORVANE_MOC_CACHE") == "0":
        return subprocess.call([moc] + args)
    output, depfile, _ = parsed
    paths = [os.path.realpath(root), os.path.realpath(build), root, build]
    try:
        st = os.stat(moc)
        tool = f"{os.path.realpath(moc)}\0{st.st_size}\0{st.st_mtime_ns}"
    except OSError:
        return subprocess.call([moc] + args)
    command = check_cache.normalise("\0".join(args).encode(), paths)
    # moc includes the header by a path relative to its output, so the same
    # arguments give another text when the build folder lies elsewhere
    # relative to the clone (inside it, or beside it as bench/build.sh has it).
    layout = os.path.relpath(os.path.realpath(root), os.path.realpath(build))
    dkey = check_cache.direct_key(KIND, command, layout, tool)

    entry = check_cache.read_manifest(KIND, dkey, paths)
    if entry is not None and isinstance(entry.get("output"), str) \
            and (depfile is None) == (entry.get("depfile") is None):
        def restore(text):
            data = text.encode("utf-8", "surrogateescape")
            for i, path in enumerate(paths):
                data = data.replace(b"<dir%d>" % i, os.fsencode(path))
            return data
        write(output, restore(entry["output"]))
        if depfile:
            write(depfile, restore(entry["depfile"]))
        return 0

    code = subprocess.call([moc] + args)
    if code != 0 or not depfile:
        return code  # without its dependency file, what moc read is unknown
    try:
        with open(output, "rb") as f:
            out = f.read()
        with open(depfile, "rb") as f:
            dep = f.read()
    except OSError:
        return code
    files = [os.path.normpath(os.path.join(os.getcwd(), name))
             for name in dependencies(dep.decode("utf-8", "surrogateescape"))]
    check_cache.write_manifest(KIND, dkey, {
        "output": check_cache.normalise(out, paths).decode("utf-8", "surrogateescape"),
        "depfile": check_cache.normalise(dep, paths).decode("utf-8", "surrogateescape"),
    }, files, paths, check_cache.include_folders(args, os.getcwd()))
    return code


if __name__ == "__main__":
    sys.exit(main())
