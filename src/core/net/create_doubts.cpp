/*
 * Remembers, under a key, which record ids were held before a create whose outcome is unknown. One
 * implementation keeps the entries in a hash for the run; the other keeps them as one JSON object
 * per user in the key-value store. The stored kind holds no copy in memory: each call reads the
 * whole object, and a change writes it back.
 */
#include "core/net/create_doubts.h"

#include "core/base/json.h"
#include "core/base/logger.h"
#include "core/platform/key_value_store.h"

#include <QHash>
#include <QUrl>

namespace {

class RunDoubts final : public CreateDoubts {
 public:
  // An empty set and no value differ: the first means in doubt with nothing held before, the
  // second not in doubt.
  std::optional<HeldIds> heldOf(const QString& key) const override {
    const auto it = m_doubts.constFind(key);
    if (it == m_doubts.constEnd()) return std::nullopt;
    return *it;
  }
  void doubt(const QString& key, const HeldIds& held) override { m_doubts.insert(key, held); }
  void settle(const QString& key) override { m_doubts.remove(key); }

 private:
  QHash<QString, HeldIds> m_doubts;
};

// Returned by reference so that the reset can swap the pointer. Whoever holds the earlier
// shared_ptr keeps the earlier object and its doubts.
std::shared_ptr<CreateDoubts>& runDoubts() {
  static std::shared_ptr<CreateDoubts> doubts = std::make_shared<RunDoubts>();
  return doubts;
}

// Stored as {"<key>": ["<held id>", ...], ...}.
Json readStored(const QString& storeKey) {
  const std::optional<QByteArray> stored = KeyValueStore::instance().getUtf8(storeKey);
  if (!stored) return Json::object();
  auto parsed = json::parse(*stored);
  if (!parsed || !parsed->is_object()) {
    AppLogger::warning(QStringLiteral("Creates in doubt are unreadable; they are dropped"));
    return Json::object();
  }
  return *parsed;
}

void writeStored(const QString& storeKey, const Json& doubts) {
  // With no doubt left the key itself is removed, and a later read takes the missing key for an
  // empty object.
  const bool written = doubts.empty()
                           ? KeyValueStore::instance().tryRemove(storeKey)
                           : KeyValueStore::instance().trySetUtf8(storeKey, QByteArray::fromStdString(doubts.dump()));
  if (!written) AppLogger::warning(QStringLiteral("Could not store the creates in doubt"));
}

}  // namespace

std::shared_ptr<CreateDoubts> CreateDoubts::forTheRun() { return runDoubts(); }

void CreateDoubts::resetForTesting() { runDoubts() = std::make_shared<RunDoubts>(); }

StoredCreateDoubts::StoredCreateDoubts(QString userId) : m_storeKey(keyFor(userId)) {}

QString StoredCreateDoubts::keyFor(const QString& userId) {
  // Encoding keeps the key plain ASCII whatever the id holds: "a/b" ends the key as "a%2Fb".
  return QStringLiteral("creates_in_doubt_v1_") + QString::fromLatin1(QUrl::toPercentEncoding(userId));
}

std::optional<HeldIds> StoredCreateDoubts::heldOf(const QString& key) const {
  const Json doubts = readStored(m_storeKey);
  const Json* held = json::find(doubts, json::toStd(key).c_str());
  if (!held || !held->is_array()) return std::nullopt;
  HeldIds ids;
  for (const Json& id : *held) {
    if (id.is_string()) ids.insert(json::toQ(id.get<std::string>()));
  }
  return ids;
}

void StoredCreateDoubts::doubt(const QString& key, const HeldIds& held) {
  Json doubts = readStored(m_storeKey);
  Json ids = Json::array();
  for (const QString& id : held) ids.push_back(json::toStd(id));
  // Replaces an entry already under the key. createOnce calls this only when there is none, which
  // preserves the ids held before the first attempt.
  doubts[json::toStd(key)] = std::move(ids);
  writeStored(m_storeKey, doubts);
}

void StoredCreateDoubts::settle(const QString& key) {
  Json doubts = readStored(m_storeKey);
  // Nothing was under the key, so the store is not written.
  if (doubts.erase(json::toStd(key)) == 0) return;
  writeStored(m_storeKey, doubts);
}
