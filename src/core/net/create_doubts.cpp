#include "core/net/create_doubts.h"

#include "core/base/json.h"
#include "core/base/logger.h"
#include "core/platform/key_value_store.h"

#include <QHash>
#include <QUrl>

namespace {

// The run's doubts of every account, each account's apart: a record that
// another account's attempt left in doubt is never looked up, let alone
// adopted, under this one.
using RunStore = QHash<QString, QHash<QString, HeldIds>>;

class RunDoubts final : public CreateDoubts {
 public:
  RunDoubts(std::shared_ptr<RunStore> store, QString account)
      : m_store(std::move(store)), m_account(std::move(account)) {}
  std::optional<HeldIds> heldOf(const QString& key) const override {
    const QHash<QString, HeldIds> doubts = m_store->value(m_account);
    const auto it = doubts.constFind(key);
    if (it == doubts.constEnd()) return std::nullopt;
    return *it;
  }
  void doubt(const QString& key, const HeldIds& held) override { (*m_store)[m_account].insert(key, held); }
  void settle(const QString& key) override {
    const auto it = m_store->find(m_account);
    if (it == m_store->end()) return;
    it->remove(key);
    if (it->isEmpty()) m_store->erase(it);
  }

 private:
  std::shared_ptr<RunStore> m_store;
  QString m_account;
};

struct RunState {
  std::shared_ptr<RunStore> store = std::make_shared<RunStore>();
  QString account;
};

RunState& runState() {
  static RunState state;
  return state;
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
  const bool written = doubts.empty()
                           ? KeyValueStore::instance().tryRemove(storeKey)
                           : KeyValueStore::instance().trySetUtf8(storeKey, QByteArray::fromStdString(doubts.dump()));
  if (!written) AppLogger::warning(QStringLiteral("Could not store the creates in doubt"));
}

}  // namespace

std::shared_ptr<CreateDoubts> CreateDoubts::forTheRun() {
  // Bound to the account signed in when the attempt began: its answer may
  // come after a switch of account and settles the doubt where it was put.
  return std::make_shared<RunDoubts>(runState().store, runState().account);
}

void CreateDoubts::useAccount(const QString& userId) { runState().account = userId; }

void CreateDoubts::resetForTesting() { runState() = RunState{}; }

StoredCreateDoubts::StoredCreateDoubts(QString userId) : m_storeKey(keyFor(userId)) {}

QString StoredCreateDoubts::keyFor(const QString& userId) {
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
  doubts[json::toStd(key)] = std::move(ids);
  writeStored(m_storeKey, doubts);
}

void StoredCreateDoubts::settle(const QString& key) {
  Json doubts = readStored(m_storeKey);
  if (doubts.erase(json::toStd(key)) == 0) return;
  writeStored(m_storeKey, doubts);
}
