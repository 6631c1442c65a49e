#!/usr/bin/env bash
# scripts/moc_cache.py gives what moc gives: the same output from its cache,
# moc's new output when a header the file includes changed (moc registers a
# type only when it saw the class in an include), moc again for a damaged
# entry, and a failing moc's error every time.
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/../.." && pwd)"
moc=
for candidate in /usr/lib/qt6/libexec/moc /usr/lib/qt6/bin/moc; do [ -x "$candidate" ] && moc="$candidate" && break; done
[ -n "$moc" ] || { echo "moc not found" >&2; exit 1; }
tree="$(mktemp -d)"
trap 'rm -rf "$tree"' EXIT
mkdir -p "$tree/src" "$tree/build/out"
export QUORVANE_CHECK_CACHE="$tree/cache"
qt=
for candidate in /usr/include/*/qt6 /usr/include/qt6; do [ -d "$candidate/QtCore" ] && qt="$candidate" && break; done
cat >"$tree/src/other.h" <<'CPP'
#include <QObject>
class Other : public QObject { Q_OBJECT };
CPP
cat >"$tree/src/widget.h" <<'CPP'
#include <QObject>
#include "other.h"
class Widget : public QObject {
  Q_OBJECT
 Q_SIGNALS:
  void picked(Other* other);
};
CPP
args=(-I"$tree/src" -I"$qt" -I"$qt/QtCore" -o "$tree/build/out/moc_widget.cpp" --output-dep-file
      --dep-file-path "$tree/build/out/moc_widget.cpp.d" "$tree/src/widget.h")
cached() { (cd "$tree/build" && "$root/scripts/moc_cache.py" "$moc" "$tree" "$tree/build" "${args[@]}"); }
plain() { (cd "$tree/build" && "$moc" "${args[@]/moc_widget.cpp/plain.cpp}"); }
same() {  # the cached run's output and dependency file are moc's own
  plain
  cmp "$tree/build/out/moc_widget.cpp" "$tree/build/out/plain.cpp" || { echo "output differs from moc's: $1" >&2; exit 1; }
  cmp <(sed 1d "$tree/build/out/moc_widget.cpp.d") <(sed 1d "$tree/build/out/plain.cpp.d") \
    || { echo "dependencies differ from moc's: $1" >&2; exit 1; }
}
entries() { find "$tree/cache/moc" -type f | wc -l; }

cached; same "first run"
[ "$(entries)" = 1 ] || { echo "a run of moc left no entry" >&2; exit 1; }
rm "$tree/build/out/moc_widget.cpp"
cached; same "from the cache"
grep -q "fromType< Other\* >" "$tree/build/out/moc_widget.cpp" || { echo "Other* not registered" >&2; exit 1; }

# The included header no longer declares a QObject: moc's output changes.
printf 'class Other {};\n' >"$tree/src/other.h"
cached; same "after an included header changed"
if grep -q "fromType< Other\* >" "$tree/build/out/moc_widget.cpp"; then echo "stale output from the cache" >&2; exit 1; fi

# The same clone with its build folder beside it rather than inside it: moc
# includes the header by a path relative to its output, so the entry the
# first layout left must not serve.
other="$(mktemp -d)"
trap 'rm -rf "$tree" "$other"' EXIT
mkdir -p "$other/clone/src" "$other/build/out"
cp "$tree/src/other.h" "$tree/src/widget.h" "$other/clone/src/"
beside=("${args[@]//$tree\/build/$other/build}")
beside=("${beside[@]//$tree/$other/clone}")
(cd "$other/build" && "$root/scripts/moc_cache.py" "$moc" "$other/clone" "$other/build" "${beside[@]}")
(cd "$other/build" && "$moc" "${beside[@]/moc_widget.cpp/plain.cpp}")
cmp "$other/build/out/moc_widget.cpp" "$other/build/out/plain.cpp" >/dev/null \
  || { echo "the other layout's entry served: $(grep '^#include "' "$other/build/out/moc_widget.cpp")" >&2; exit 1; }

# The compiler's own include folders are kept from moc: the same output, and
# nothing of them among what moc read.
printf '#include <QObject>\n#include <sys_only.h>\nclass Plain : public QObject { Q_OBJECT };\n' >"$tree/src/plain.h"
mkdir -p "$tree/sys"
printf '#define SYS_ONLY 1\n' >"$tree/sys/sys_only.h"
skip=(-I"$tree/src" -I"$tree/sys" -I"$qt" -I"$qt/QtCore" -o "$tree/build/out/moc_plain.cpp" --output-dep-file
      --dep-file-path "$tree/build/out/moc_plain.cpp.d" "$tree/src/plain.h")
(cd "$tree/build" && QUORVANE_MOC_SKIP_INCLUDES="/nowhere;$tree/sys/" \
  "$root/scripts/moc_cache.py" "$moc" "$tree" "$tree/build" "${skip[@]}")
(cd "$tree/build" && "$moc" "${skip[@]/moc_plain.cpp/plain_full.cpp}")
cmp "$tree/build/out/moc_plain.cpp" "$tree/build/out/plain_full.cpp" \
  || { echo "output differs without the compiler's folders" >&2; exit 1; }
if grep -q sys_only "$tree/build/out/moc_plain.cpp.d"; then echo "moc read a skipped folder" >&2; exit 1; fi
grep -q sys_only "$tree/build/out/plain_full.cpp.d" || { echo "the fixture's folder was never read" >&2; exit 1; }

# A damaged entry is no output: moc runs.
for entry in $(find "$tree/cache/moc" -type f); do printf '{"format": "quorvane-check-manifest-1", "output"' >"$entry"; done
rm "$tree/build/out/moc_widget.cpp"
cached; same "after a damaged entry"

# A failing moc fails every time, and nothing is kept for it.
printf '#include <QObject>\nclass Broken : public QObject {\n  Q_OBJECT\n  Q_PROPERTY(int x READ)\n};\n' >"$tree/src/widget.h"
rm -rf "$tree/cache"
for run in 1 2; do
  if cached 2>/dev/null; then echo "a failing moc passed on run $run" >&2; exit 1; fi
done
[ ! -d "$tree/cache/moc" ] || [ "$(entries)" = 0 ] || { echo "a failed run was kept" >&2; exit 1; }
echo "moc cache: moc's own output, new when an include changed"
