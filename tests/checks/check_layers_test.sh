#!/usr/bin/env bash
# scripts/check-layers passes the real tree and fails a small tree with planted
# includes across forbidden edges, network managers made outside
# NetworkManager and editors given a length limit that cuts, naming each one.
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/../.." && pwd)"
"$root/scripts/check-layers" "$root"

tree="$(mktemp -d)"
trap 'rm -rf "$tree"' EXIT
mkdir -p "$tree/scripts" "$tree/src/core/base" "$tree/src/core/review" "$tree/src/core/decks" \
  "$tree/src/ui/kit" "$tree/src/ui/shell" "$tree/src/ui/auth" "$tree/src/ui/library" "$tree/src/ui/community"
printf 'decks: review\nui/community: library\n' >"$tree/scripts/layers.conf"
touch "$tree/src/core/review/review.h" "$tree/src/ui/shell/shell.h" "$tree/src/ui/kit/button.h" \
  "$tree/src/ui/library/grid.h" "$tree/src/ui/community/feed.h"
printf '#include "core/review/review.h"\n' >"$tree/src/core/decks/deck.h"   # declared: allowed
printf '#include "ui/kit/button.h"\n' >"$tree/src/ui/auth/page.h"          # allowed
printf '#include "ui/library/grid.h"\n' >"$tree/src/ui/community/feed.cpp"  # declared: allowed
cat >"$tree/src/core/base/network_managers.cpp" <<'CPP'
  m_manager = new QNetworkAccessManager();
CPP
cat >"$tree/src/ui/kit/image.cpp" <<'CPP'
// A comment may say: new QNetworkAccessManager(app) is not how.
QNetworkAccessManager* network = imageNetwork();
void use(QNetworkAccessManager& manager, const char* text = "QNetworkAccessManager m;");
// A comment may say line->setMaxLength(30) is not how.
CPP
mkdir -p "$tree/src/ui/auth"
printf '  m_input->setMaxLength(kLength);\n' >"$tree/src/ui/auth/auth_fields.cpp"  # listed: allowed
"$root/scripts/check-layers" "$tree"

printf '#include "core/review/review.h"\n' >"$tree/src/core/base/json.h"
printf '#include "ui/shell/shell.h"\n' >"$tree/src/ui/kit/dialog.h"
printf '#include "core/decks/deck.h"\n' >"$tree/src/core/review/review.cpp"
printf '#include "ui/kit/button.h"\n' >"$tree/src/core/review/service.cpp"
printf '#include "ui/community/feed.h"\n' >"$tree/src/ui/library/screen.cpp"  # not declared
cat >"$tree/src/core/review/sync.cpp" <<'CPP'
ApiClient::ApiClient() : m_network(new QNetworkAccessManager()) {}
auto other = std::make_unique<QNetworkAccessManager>();
QNetworkAccessManager local;
class Images final : public QNetworkAccessManager {};
CPP
printf 'void f(QLineEdit* title) {\n  title->setMaxLength(30);\n}\n' >"$tree/src/ui/library/dialog.cpp"
if out="$("$root/scripts/check-layers" "$tree")"; then
  echo "check-layers passed a tree with forbidden includes" >&2
  exit 1
fi
echo "$out"
for expected in "src/core/base/json.h:1" "src/ui/kit/dialog.h:1" "src/core/review/review.cpp:1" \
  "src/core/review/service.cpp:1" "src/ui/library/screen.cpp:1: includes ui/community/feed.h: ui/library does not declare ui/community" \
  "5 forbidden include(s)" "src/core/review/sync.cpp:1: makes a QNetworkAccessManager" \
  "src/core/review/sync.cpp:2: makes" "src/core/review/sync.cpp:3: makes" "src/core/review/sync.cpp:4: makes" \
  "4 network manager(s) made outside core/base/network_managers.cpp" \
  "src/ui/library/dialog.cpp:2: gives an editor its own length limit" "1 editor length limit(s)"; do
  grep -qF "$expected" <<<"$out" || { echo "missing: $expected" >&2; exit 1; }
done
