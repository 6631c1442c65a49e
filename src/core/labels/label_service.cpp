#include "core/labels/label_service.h"

#include "core/base/exceptions.h"
#include "core/base/json.h"
#include "core/base/logger.h"
#include "core/config/api_endpoints.h"
#include "core/net/api_client.h"
#include "core/platform/key_value_store.h"

#include <algorithm>

namespace {

QString labelsKey() { return QString::fromLatin1(LabelService::kLabelsKey); }
QString ownerKey() { return QString::fromLatin1(LabelService::kOwnerKey); }

QString labelPath(const QString& id) { return QStringLiteral("/labels/") + ApiEndpoints::segment(id); }

// Fetches of the label list overlap (the sign-in's may run on past its wait
// while a change in Settings fetches again) and answer in any order. Each
// takes a number as it starts; the cache takes an answer only when no fetch
// begun after it has stored already, so an older list never replaces a
// newer one. One process, one cache: the numbers are process-wide.
struct LabelFetchOrder {
  quint64 lastStarted = 0;
  quint64 newestStored = 0;
};
LabelFetchOrder& fetchOrder() {
  static LabelFetchOrder order;
  return order;
}

Json labelBody(const QString& header, const QString& color) {
  return Json{{"header", header.trimmed().toStdString()}, {"color", color.toStdString()}};
}

}  // namespace

void LabelColors::set(const QString& header, quint32 argb, const QString& id) {
  if (!m_colors.contains(header)) {
    m_headers << header;
    if (!id.isEmpty()) m_ids.insert(header, id);
  }
  m_colors.insert(header, argb);
}

std::optional<QString> LabelColors::idOf(const QString& header) const {
  auto it = m_ids.constFind(header);
  if (it == m_ids.constEnd()) return std::nullopt;
  return *it;
}

std::optional<quint32> LabelColors::colorOf(const QString& header) const {
  auto it = m_colors.constFind(header);
  if (it == m_colors.constEnd()) return std::nullopt;
  return *it;
}

quint32 LabelService::_hexToColor(const QString& text) {
  QString hex = text;
  hex.remove(QLatin1Char('#'));
  if (hex.size() != 6 && hex.size() != 8) return kDefaultColor;
  // Hex digits only: toUInt(…, 16) would also take "0x" or a sign.
  const bool allHex = std::all_of(hex.cbegin(), hex.cend(), [](QChar c) {
    return (c >= u'0' && c <= u'9') || (c >= u'a' && c <= u'f') || (c >= u'A' && c <= u'F');
  });
  if (!allHex) return kDefaultColor;
  bool ok = false;
  const quint32 value = hex.toUInt(&ok, 16);
  if (!ok) return kDefaultColor;
  return hex.size() == 6 ? (0xFF000000u | value) : value;
}

quint32 deckLabelColor(const QString& text) {
  QString hex = text;
  const qsizetype hash = hex.indexOf(QLatin1Char('#'));
  if (hash >= 0) hex.remove(hash, 1);
  if (hex.isEmpty() || hex.size() > 16) return LabelService::kDefaultColor;
  // Digits only: a sign, "0x" or spaces would read as a number elsewhere.
  const bool allHex = std::all_of(hex.cbegin(), hex.cend(), [](QChar c) {
    return (c >= u'0' && c <= u'9') || (c >= u'a' && c <= u'f') || (c >= u'A' && c <= u'F');
  });
  if (!allHex) return LabelService::kDefaultColor;
  bool ok = false;
  const qulonglong value = hex.toULongLong(&ok, 16);
  if (!ok) return LabelService::kDefaultColor;
  return 0xFF000000u | static_cast<quint32>(value & 0xFFFFFFu);
}

QCoro::Task<Json> LabelService::getLabels(bool forceRefresh) const {
  try {
    if (forceRefresh || !KeyValueStore::instance().contains(labelsKey())) {
      auto fetch = fetchAndStoreLabels();
      co_await fetch;
    }
    const std::optional<QString> stored = KeyValueStore::instance().getString(labelsKey());
    if (!stored) co_return Json::object();
    const std::optional<Json> decoded = json::parse(stored->toUtf8());
    if (!decoded || !decoded->is_object())
      throw FormatError(QStringLiteral("Cached labels are not a JSON object"));
    for (const auto& [id, label] : decoded->items()) {
      if (!label.is_object()) throw FormatError(QStringLiteral("Cached label is not a JSON object"));
    }
    co_return *decoded;
  } catch (const std::exception& error) {
    AppLogger::error(QStringLiteral("LabelService: Failed to get labels"), error);
  }
  co_return Json::object();
}

// The coroutines below that go on after a wait do so on a copy of the
// service in their frame: the screen that owns the service may close while
// a request runs, and `this` with it.
QCoro::Task<void> LabelService::fetchAndStoreLabels(std::optional<QString> ownerId) const {
  const LabelService self = *this;
  // The cache belongs to whoever owned it when the request left: a sign-out
  // or another sign-in while it ran must not receive these labels.
  const std::optional<QString> ownerAtStart = KeyValueStore::instance().getString(ownerKey());
  const quint64 fetch = ++fetchOrder().lastStarted;
  Json list;
  try {
    auto request = ApiClient::instance().get(QStringLiteral("/labels"));
    const ApiResponse response = co_await request;
    if (!response.data.is_array()) throw FormatError(QStringLiteral("Labels answer is not a JSON list"));
    list = response.data;
  } catch (const std::exception& error) {
    AppLogger::error(QStringLiteral("LabelService: Failed to fetch labels from server"), error);
    co_return;
  }
  if (KeyValueStore::instance().getString(ownerKey()) != ownerAtStart) {
    AppLogger::warning(QStringLiteral("LabelService: Dropped labels fetched for a previous session"));
    co_return;
  }
  if (fetch < fetchOrder().newestStored) {
    AppLogger::warning(QStringLiteral("LabelService: Dropped a label list older than the one stored"));
    co_return;
  }
  if (self.storeLabels(list, ownerId)) fetchOrder().newestStored = fetch;
}

bool LabelService::storeLabels(const Json& list, const std::optional<QString>& ownerId) const {
  try {
    Json byId = Json::object();
    if (list.is_array()) {
      for (const Json& element : list) {
        if (!element.is_object()) continue;
        const LabelHint label = LabelHint::fromJson(element);
        if (label.id.isEmpty()) continue;
        byId[label.id.toStdString()] = label.toJson();
      }
    }
    auto& store = KeyValueStore::instance();
    if (!store.trySetString(labelsKey(), QString::fromUtf8(json::dump(byId))) ||
        (ownerId && !store.trySetString(ownerKey(), *ownerId))) {
      throw LabelCacheError(QStringLiteral("Could not write the label cache"));
    }
    AppLogger::info(QStringLiteral("LabelService: Stored %1 labels").arg(byId.size()));
    return true;
  } catch (const std::exception& error) {
    AppLogger::error(QStringLiteral("LabelService: Failed to store labels"), error);
  }
  return false;
}

QCoro::Task<void> LabelService::prepareForUser(QString userId) const {
  auto& store = KeyValueStore::instance();
  const std::optional<QString> owner = store.getString(ownerKey());
  if (owner && *owner != userId && !store.tryRemove(labelsKey())) {
    throw LabelCacheError(QStringLiteral("Could not remove the previous user's labels"));
  }
  if (!store.trySetString(ownerKey(), userId)) {
    throw LabelCacheError(QStringLiteral("Could not record the owner of the label cache"));
  }
  co_return;
}

QCoro::Task<void> LabelService::clearCachedLabels() const {
  auto& store = KeyValueStore::instance();
  const bool labelsGone = store.tryRemove(labelsKey());
  const bool ownerGone = store.tryRemove(ownerKey());
  if (!labelsGone || !ownerGone) throw LabelCacheError(QStringLiteral("Could not clear the label cache"));
  co_return;
}

QCoro::Task<LabelColors> LabelService::getLabelsByHeader() const {
  auto read = getLabels();
  const Json labels = co_await read;
  LabelColors colors;
  for (const auto& [id, label] : labels.items()) {
    // A cache reader never fails: a label without a text header colours nothing.
    const std::optional<QString> header = json::optString(label, "header");
    if (!header) continue;
    colors.set(*header, _hexToColor(json::optString(label, "color").value_or(QString())), json::toQ(id));
  }
  co_return colors;
}

QCoro::Task<std::optional<Json>> LabelService::getLabelById(QString id) const {
  auto read = getLabels();
  const Json labels = co_await read;
  auto it = labels.find(id.toStdString());
  if (it == labels.end()) co_return std::nullopt;
  co_return *it;
}

QCoro::Task<std::optional<QString>> LabelService::getLabelIdByHeader(QString header) const {
  auto read = getLabels();
  const Json labels = co_await read;
  for (const auto& [id, label] : labels.items()) {
    if (json::optString(label, "header") == header) co_return json::toQ(id);
  }
  co_return std::nullopt;
}

QCoro::Task<QList<LabelHint>> LabelService::listLabels() const {
  auto read = getLabels(true);
  const Json labels = co_await read;
  QList<LabelHint> out;
  try {
    for (const auto& [id, label] : labels.items()) {
      Json entry = label;
      entry["id"] = id;
      out << LabelHint::fromJson(entry);
    }
  } catch (const std::exception& error) {
    AppLogger::error(QStringLiteral("LabelService: Failed to get labels"), error);
    out.clear();
  }
  co_return out;
}

QCoro::Task<QList<LabelHint>> LabelService::readLabels() const {
  auto request = ApiClient::instance().get(QStringLiteral("/labels"));
  const ApiResponse response = co_await request;
  if (!response.data.is_array()) throw FormatError(QStringLiteral("Labels answer is not a JSON list"));
  QList<LabelHint> out;
  for (const Json& element : response.data) {
    if (element.is_object()) out << LabelHint::fromJson(element);
  }
  co_return out;
}

namespace {

QCoro::Task<LabelHint> sendNewLabel(QString header, QString color) {
  auto request = ApiClient::instance().post(QStringLiteral("/labels"), labelBody(header, color));
  const ApiResponse response = co_await request;
  co_return LabelHint::fromJson(response.data);
}

// What names a label's create: its header as sent and its colour, whose hex
// digits name it in either case.
CreateAttempt labelAttempt(const QString& header, const QString& color, HeldIds held) {
  return CreateAttempt{QStringLiteral("label"),
                       SentForm().text("header", header.trimmed()).text("color", color.toUpper()),
                       std::move(held)};
}

// The service keeps one label of a name, so a new label of the header and
// colour sent, not held before, is the one made, while it is as the create
// left it: under no deck. One under a deck was put there since (by the
// user, here or on another device) and is not taken, so that the create's
// connection does not replace what they chose.
QCoro::Task<std::optional<LabelHint>> findNewLabel(QString header, QString color, HeldIds held) {
  auto reading = LabelService().readLabels();
  const QList<LabelHint> listed = co_await reading;
  for (const LabelHint& label : listed) {
    if (held.contains(label.id) || label.header != header.trimmed() || !label.deckIds.isEmpty()) continue;
    if (label.color.compare(color, Qt::CaseInsensitive) == 0) co_return label;
  }
  co_return std::nullopt;
}

QCoro::Task<void> storeThen(LabelService labels, LabelHint made, CreateFollowUp<LabelHint> then) {
  auto refresh = labels.fetchAndStoreLabels();
  co_await refresh;
  if (!then) co_return;
  auto following = then(std::move(made));
  co_await following;
}

}  // namespace

QCoro::Task<LabelHint> LabelService::createLabel(QString header, QString color, HeldIds held,
                                                 CreateFollowUp<LabelHint> then) const {
  CreateAttempt attempt = labelAttempt(header, color, std::move(held));
  auto creating = createOnce<LabelHint>(
      std::move(attempt), [header, color]() { return sendNewLabel(header, color); },
      [header, color](HeldIds before) { return findNewLabel(header, color, std::move(before)); },
      [self = *this, then = std::move(then)](LabelHint made) { return storeThen(self, std::move(made), then); });
  LabelHint label = co_await creating;
  co_return label;
}

void LabelService::settleCreateOf(const LabelHint& label) const {
  settleByUserChange(labelAttempt(label.header, label.color, {}), label.id);
}

QCoro::Task<LabelHint> LabelService::updateLabel(QString id, QString header, QString color) const {
  const LabelService self = *this;
  auto request = ApiClient::instance().patch(labelPath(id), labelBody(header, color));
  const ApiResponse response = co_await request;
  const LabelHint label = LabelHint::fromJson(response.data);
  auto refresh = self.fetchAndStoreLabels();
  co_await refresh;
  co_return label;
}

QCoro::Task<void> LabelService::deleteLabel(QString id) const {
  const LabelService self = *this;
  auto request = ApiClient::instance().del(labelPath(id));
  co_await request;
  auto refresh = self.fetchAndStoreLabels();
  co_await refresh;
}

QCoro::Task<LabelHint> LabelService::replaceDeckConnections(QString id, QStringList deckIds) const {
  const LabelService self = *this;
  Json ids = Json::array();
  for (const auto& deckId : deckIds) ids.push_back(deckId.toStdString());
  auto request = ApiClient::instance().put(labelPath(id) + QStringLiteral("/decks"), Json{{"deck_ids", ids}});
  const ApiResponse response = co_await request;
  const LabelHint label = LabelHint::fromJson(response.data);
  auto refresh = self.fetchAndStoreLabels();
  co_await refresh;
  co_return label;
}
