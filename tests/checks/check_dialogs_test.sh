#!/usr/bin/env bash
# A dialog's answer awaited so that a confirmed change can be dropped is
# refused: scripts/check-dialogs passes the real tree, passes the safe ways in
# a small planted tree and names each unsafe one; and the compiler refuses
# the shapes the check leaves to DialogTask's type.
#   tests/checks/check_dialogs_test.sh [BUILD]   (default: build/)
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/../.." && pwd)"
build="$(cd "${1:-$root/build}" && pwd)"
"$root/scripts/check-dialogs" "$root"

tree="$(mktemp -d)"
trap 'rm -rf "$tree"' EXIT
mkdir -p "$tree/src/ui/x"
cat >"$tree/src/ui/x/dialogs.h" <<'CPP'
DialogTask<bool> confirmThing(QWidget* context, QString title);
DialogTask<std::optional<Form>> showForm(QWidget* context);
struct Seams {
  std::function<DialogTask<bool>(Item)> confirmRemove;
};
class Dialogs {
 public:
  virtual DialogTask<bool> confirmDelete(Folder folder) = 0;
};
using Answer = DialogTask<bool>;
template <typename T>
using Asked = DialogTask<T>;
using Work = QCoro::Task<void>;
using Promise = QCoro::Task<void>::promise_type;
using ConfirmSeam = std::function<Answer(Item)>;
Answer confirmAliased(QWidget* context);
Asked<int> pickNumber(QWidget* context);
struct MoreSeams {
  ConfirmSeam confirmMove;
};
class Screen {
  auto trailing() const -> DialogTask<bool>;
};
CPP
cat >"$tree/src/ui/x/safe.cpp" <<'CPP'
// m_tasks.guarded(confirmThing(this, "in a comment")) is not code.
DialogTask<bool> confirmTwice(QWidget* context) {
  auto first = confirmThing(context, QStringLiteral("one"));
  if (!co_await first) co_return false;
  co_return co_await confirmThing(context, QStringLiteral("two"));
}
QCoro::Task<void> Screen::_delete(Folder folder) {
  auto deleting = TaskScope::afterDialog<bool>(
      m_tasks.alive(), m_dialogs->confirmDelete(folder),
      [this, folder](bool) { return _sendDeletion(folder); },
      [service = m_service, id = folder.id](bool) { return service.remove(id); });
  co_await deleting;
}
QCoro::Task<void> Screen::_look() {
  auto shown = m_tasks.viewOnly(showForm(this));
  const std::optional<Form> form = co_await shown;
  auto reload = m_tasks.guarded(_load());
  co_await reload;
}
DialogTask<bool> confirmEither(DialogTask<bool> first, QWidget* context) {
  if (co_await first) co_return true;
  co_return co_await confirmThing(context, QStringLiteral("then?"));
}
Screen::Screen() {
  m_seams.confirmRemove = [](Item item) -> DialogTask<bool> {
    co_return co_await confirmThing(nullptr, item.name);
  };
  m_delete->setAction([](QPointer<Screen> self) -> QCoro::Task<void> {
    auto deleting = TaskScope::afterDialog<bool>(
        self->m_tasks.alive(), confirmThing(self, QStringLiteral("delete?")),
        [self](bool) { return self->_delete(); }, [](bool) { return removeAlone(); });
    co_await deleting;
  });
}
Answer confirmThrough(QWidget* context) {
  if (!co_await (confirmAliased(context))) co_return false;
  co_return co_await (pickNumber(context)) > 0;
}
auto askFirst(QWidget* context) { return confirmThing(context, QStringLiteral("first?")); }
Work Screen::_lookFirst() {
  auto shown = m_tasks.viewOnly(askFirst(this));
  co_await (shown);
  auto counted = m_tasks.viewOnly(pickNumber(this));
  co_await (std::move(counted));
}
CPP
"$root/scripts/check-dialogs" "$tree"

cat >"$tree/src/ui/x/bad.cpp" <<'CPP'
QCoro::Task<void> Screen::_create() {
  auto shown = m_tasks.guarded(showForm(this));
  const std::optional<Form> form = co_await shown;
}
QCoro::Task<void> Screen::_remove(Item item) {
  auto asking = m_seams.confirmRemove(item);
  auto shown = m_tasks.guarded(std::move(asking));
  co_await shown;
}
QCoro::Task<void> Model::_delete(Folder folder) {
  const bool yes = co_await m_dialogs->confirmDelete(folder);
}
QCoro::Task<void> Screen::_ask() {
  auto held = confirmThing(this, QStringLiteral("sure?"));
  if (co_await held) co_return;
}
QCoro::Task<void> Screen::_latest(Load load) {
  auto shown = TaskScope::latest(load, showForm(this));
  co_await shown;
}
Screen::Screen() {
  m_refresh->setAction([this]() -> QCoro::Task<void> {
    auto asked = m_tasks.guarded(confirmThing(this, QStringLiteral("reload?")));
    if (co_await asked) co_await _reload();
  });
  m_delete->setAction([](QPointer<Screen> self) mutable -> QCoro::Task<void> {
    if (co_await confirmThing(self, QStringLiteral("delete?"))) co_await self->_delete();
  });
}
QCoro::Task<void> Screen::_confirmThen(DialogTask<bool> asking, Item item) {
  if (co_await asking) co_await _remove(item);
}
DialogTask<bool> confirmAndLog(QWidget* context) {
  auto logged = [](DialogTask<bool> inner) -> QCoro::Task<bool> { co_return co_await inner; };
  co_return co_await confirmThing(context, QStringLiteral("log?"));
}
QCoro::Task<void> Screen::_inParentheses(Item item) {
  if (co_await (confirmThing(this, QStringLiteral("sure?")))) co_await _remove(item);
  auto held = showForm(this);
  const auto form = co_await (std::move(held));
}
Work Screen::_throughAliases(Item item) {
  if (co_await confirmAliased(this)) co_await _remove(item);
  const int count = co_await pickNumber(this);
  if (co_await m_more.confirmMove(item)) co_await _move(item);
}
auto askAgain(QWidget* context) { return askFirst(context); }
QCoro::Task<void> Screen::_forwarded(Item item) {
  if (co_await askAgain(this)) co_await _remove(item);
  auto ask = [this]() { return confirmThing(this, QStringLiteral("now?")); };
  if (co_await ask()) co_await _remove(item);
  if (co_await trailing()) co_await _remove(item);
}
CPP
if out="$("$root/scripts/check-dialogs" "$tree")"; then
  echo "check-dialogs passed a tree with dialogs awaited through a view's scope" >&2
  exit 1
fi
echo "$out"
for expected in "src/ui/x/bad.cpp:2: dialog showForm awaited through the scope's guarded" \
  "src/ui/x/bad.cpp:7: dialog held in asking awaited through the scope's guarded" \
  "src/ui/x/bad.cpp:11: dialog confirmDelete awaited directly" \
  "src/ui/x/bad.cpp:15: dialog held in held awaited directly" \
  "src/ui/x/bad.cpp:18: dialog showForm awaited through the scope's latest" \
  "src/ui/x/bad.cpp:23: dialog confirmThing awaited through the scope's guarded" \
  "src/ui/x/bad.cpp:27: dialog confirmThing awaited directly" \
  "src/ui/x/bad.cpp:31: dialog given as asking awaited directly" \
  "src/ui/x/bad.cpp:34: dialog given as inner awaited directly" \
  "src/ui/x/bad.cpp:38: dialog confirmThing awaited directly" \
  "src/ui/x/bad.cpp:40: dialog held in held awaited directly" \
  "src/ui/x/bad.cpp:43: dialog confirmAliased awaited directly" \
  "src/ui/x/bad.cpp:44: dialog pickNumber awaited directly" \
  "src/ui/x/bad.cpp:45: dialog confirmMove awaited directly" \
  "src/ui/x/bad.cpp:49: dialog askAgain awaited directly" \
  "src/ui/x/bad.cpp:51: dialog ask awaited directly" \
  "src/ui/x/bad.cpp:52: dialog trailing awaited directly" \
  "17 dialog answers awaited unsafely"; do
  grep -qF "$expected" <<<"$out" || { echo "missing: $expected" >&2; exit 1; }
done

# The compiler's part, with the core library's own compile command from the
# build: the safe ways compile, and each unsafe shape fails for its reason.
mapfile -d '' -t command < <(python3 - "$build/compile_commands.json" <<'PY'
import json, shlex, sys
for entry in json.load(open(sys.argv[1])):
    words = shlex.split(entry["command"])
    if not any(w.startswith("CMakeFiles/quorvane_core.dir/") for w in words):
        continue
    kept, skip = [], False
    for w in words:
        if skip:
            skip = False
        elif w in ("-o", "-c"):
            skip = True
        else:
            kept.append(w)
    sys.stdout.write("".join(w + "\0" for w in kept))
    break
PY
)
[ "${#command[@]}" -gt 0 ] || { echo "no compile command of quorvane_core in $build/compile_commands.json" >&2; exit 1; }

cat >"$tree/prelude.h" <<'CPP'
#include "core/base/async.h"

#include <QString>

#include <functional>
#include <utility>

DialogTask<bool> confirm(QString what);
DialogTask<void> showInfo(QString what);
QCoro::Task<void> write();

class Screen {
 public:
  Screen();
  QCoro::Task<void> remove();
  QCoro::Task<void> look();
  QCoro::Task<void> confirmThen(QCoro::Task<bool> asking);
  QCoro::Task<void> confirmThenDialog(DialogTask<bool> asking);
  void removeClicked();
  void setAction(std::function<QCoro::Task<void>()> action);
  TaskScope m_tasks{QStringLiteral("screen")};
};
CPP
compile() {
  LC_ALL=C "${command[@]}" -fsyntax-only -I"$tree" -x c++ "$1" 2>&1
}

cat >"$tree/safe.cpp" <<'CPP'
#include "prelude.h"
DialogTask<bool> confirmTwice() {
  auto first = confirm(QStringLiteral("one"));
  if (!co_await first) co_return false;
  co_return co_await confirm(QStringLiteral("two"));
}
struct Seams {
  std::function<DialogTask<bool>()> ask = []() -> QCoro::Task<bool> { co_return true; };
};
QCoro::Task<void> Screen::remove() {
  auto removing = TaskScope::afterDialog<bool>(
      m_tasks.alive(), confirmTwice(), [](bool) { return write(); }, [](bool) { return write(); });
  co_await removing;
}
QCoro::Task<void> Screen::look() {
  Seams seams;
  auto shown = m_tasks.viewOnly(seams.ask());
  if (!co_await shown) co_return;
  auto reload = m_tasks.guarded(write());
  co_await reload;
}
void Screen::removeClicked() { m_tasks.launch(showInfo(QStringLiteral("removed"))); }
CPP
if ! out="$(compile "$tree/safe.cpp")"; then
  echo "the safe ways to await a dialog do not compile:" >&2
  echo "$out" >&2
  exit 1
fi

# shape | code | what the compiler says
refused() {
  printf '#include "prelude.h"\n%s\n' "$2" >"$tree/shape.cpp"
  if out="$(compile "$tree/shape.cpp")"; then
    echo "the compiler accepted a dialog's answer awaited unsafely: $1" >&2
    exit 1
  fi
  grep -qE "$3" <<<"$out" || { echo "$1: refused for another reason:" >&2; echo "$out" >&2; exit 1; }
}
refused "a coroutine lambda of a constructor, through guarded" '
Screen::Screen() {
  setAction([this]() -> QCoro::Task<void> {
    auto asked = m_tasks.guarded(confirm(QStringLiteral("reload?")));
    if (co_await asked) co_await write();
  });
}' "use of deleted function .*guarded"
refused "a forwarder declared QCoro::Task<bool>" '
QCoro::Task<bool> askFirst() { return confirm(QStringLiteral("sure?")); }' \
  "could not convert .* from .DialogTask<bool>. to .QCoro::Task<bool>."
refused "a dialog handed to a function taking a QCoro::Task<bool>" '
void Screen::removeClicked() { m_tasks.launch(confirmThen(confirm(QStringLiteral("remove?")))); }' \
  "cannot convert .DialogTask<bool>. to .QCoro::Task<bool>."
refused "a function awaiting its DialogTask argument through guarded" '
QCoro::Task<void> Screen::confirmThenDialog(DialogTask<bool> asking) {
  auto asked = m_tasks.guarded(std::move(asking));
  if (co_await asked) co_await write();
}' "use of deleted function .*guarded"
refused "a dialog through latest" '
QCoro::Task<void> Screen::look() {
  auto shown = TaskScope::latest(m_tasks.startLoad(), confirm(QStringLiteral("which?")));
  if (co_await shown) co_await write();
}' "use of deleted function .*latest"
refused "a dialog through finishUnlessGone" '
QCoro::Task<void> Screen::look() {
  auto shown = m_tasks.finishUnlessGone(showInfo(QStringLiteral("done")));
  co_await shown;
  co_await write();
}' "use of deleted function .*finishUnlessGone"
