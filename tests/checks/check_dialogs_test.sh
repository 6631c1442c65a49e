#!/usr/bin/env bash
# scripts/check-dialogs passes the real tree, passes the safe ways to await a
# dialog in a small planted tree, and names each unsafe one.
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/../.." && pwd)"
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
  "5 dialog answers awaited unsafely"; do
  grep -qF "$expected" <<<"$out" || { echo "missing: $expected" >&2; exit 1; }
done
