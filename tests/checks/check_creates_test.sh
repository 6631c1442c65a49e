#!/usr/bin/env bash
# scripts/check-creates passes the real tree, and in a small planted tree
# names a POST nobody listed, a "once" that no createOnce sends, and an entry
# whose request is gone.
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/../.." && pwd)"
"$root/scripts/check-creates" "$root"

tree="$(mktemp -d)"
trap 'rm -rf "$tree"' EXIT
mkdir -p "$tree/src/core/things" "$tree/scripts"
cat >"$tree/src/core/things/thing_service.cpp" <<'CPP'
QCoro::Task<Thing> sendThing(Json body) {
  // ApiClient::instance().post in a comment is not a request.
  auto request = ApiClient::instance().post(QStringLiteral("/things"), body);
  co_return Thing::fromJson((co_await request).data);
}

QCoro::Task<Thing> ThingService::createThing(Json body, HeldIds held) const {
  auto creating = createOnce<Thing>(QStringLiteral("thing"), sendThing(body),
                                    [held]() { return findThing(held); });
  co_return co_await creating;
}

QCoro::Task<void> ThingService::setColour(QString id) const {
  auto request = ApiClient::instance().put(thingPath(id), Json{{"colour", "red"}});
  co_await request;
}
CPP
cat >"$tree/scripts/creates.conf" <<'CONF'
# a comment
src/core/things/thing_service.cpp sendThing once
src/core/things/thing_service.cpp setColour safe: sets a colour
CONF
"$root/scripts/check-creates" "$tree"

cat >>"$tree/src/core/things/thing_service.cpp" <<'CPP'

QCoro::Task<Thing> ThingService::copyThing(QString id) const {
  auto request = ApiClient::instance().postMultipart(QStringLiteral("/things/copy"), form(id));
  co_return Thing::fromJson((co_await request).data);
}

QCoro::Task<Thing> sendOther(Json body) {
  auto request = ApiClient::instance().post(QStringLiteral("/others"), body);
  co_return Thing::fromJson((co_await request).data);
}
CPP
cat >>"$tree/scripts/creates.conf" <<'CONF'
src/core/things/thing_service.cpp sendOther once
src/core/things/thing_service.cpp vanished safe: gone
CONF
if out="$("$root/scripts/check-creates" "$tree")"; then
  echo "check-creates passed a tree with unaccounted creates" >&2
  exit 1
fi
echo "$out"
for expected in "thing_service.cpp:19: copyThing sends a POST or PUT that scripts/creates.conf does not list" \
  "thing_service.cpp:24: sendOther is listed as sent through createOnce, but no createOnce sends it" \
  "thing_service.cpp vanished sends nothing any more"; do
  grep -qF "$expected" <<<"$out" || { echo "missing: $expected" >&2; exit 1; }
done
