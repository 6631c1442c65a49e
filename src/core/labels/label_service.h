#pragma once

// The signed-in user's labels, cached in the preference store so that words
// can be coloured and labels resolved without a request, and the label
// changes of the settings screen. Holds nothing but the shared ApiClient.

#include "core/base/exceptions.h"
#include "core/base/json_fwd.h"
#include "core/labels/label.h"
#include "core/net/create_once.h"

#include <QCoroTask>
#include <QHash>
#include <QList>
#include <QString>
#include <QStringList>

#include <optional>

// Label header -> colour as 0xAARRGGBB, in cache order, with the id of the
// label each header stands for.
class LabelColors {
 public:
  // A header keeps its first place and the first label's id; a later label
  // with it sets its colour.
  void set(const QString& header, quint32 argb, const QString& id = QString());
  std::optional<quint32> colorOf(const QString& header) const;
  // The id of the first label with `header`, as getLabelIdByHeader finds it.
  std::optional<QString> idOf(const QString& header) const;
  const QStringList& headers() const { return m_headers; }
  bool isEmpty() const { return m_headers.isEmpty(); }
  qsizetype size() const { return m_headers.size(); }

 private:
  QStringList m_headers;
  QHash<QString, quint32> m_colors;
  QHash<QString, QString> m_ids;
};

// The preference store did not take a change of the label cache.
class LabelCacheError : public AppException {
 public:
  using AppException::AppException;
};

class LabelService {
 public:
  static constexpr const char* kLabelsKey = "system_labels";
  static constexpr const char* kOwnerKey = "labels_cache_owner";
  static constexpr quint32 kDefaultColor = 0xFF448AFF;

  // Label id -> label object, in cache order; empty on any failure.
  QCoro::Task<Json> getLabels(bool forceRefresh = false) const;
  // Never fails; a failure leaves the previous cache in place.
  QCoro::Task<void> fetchAndStoreLabels(std::optional<QString> ownerId = std::nullopt) const;
  // Never fails; a write the store refuses is logged as a failure and
  // gives false.
  bool storeLabels(const Json& list, const std::optional<QString>& ownerId) const;
  // Both throw LabelCacheError when the store refuses a change.
  QCoro::Task<void> prepareForUser(QString userId) const;
  QCoro::Task<void> clearCachedLabels() const;

  QCoro::Task<LabelColors> getLabelsByHeader() const;
  QCoro::Task<std::optional<Json>> getLabelById(QString id) const;
  QCoro::Task<std::optional<QString>> getLabelIdByHeader(QString header) const;
  QCoro::Task<QList<LabelHint>> listLabels() const;
  // The labels as the service holds them at this moment, past the cache, for
  // a change that must start from them; every failure passes to the caller.
  QCoro::Task<QList<LabelHint>> readLabels() const;

  // The header is sent trimmed. After a failure that may have come after
  // the service stored it, the label is looked up among the labels read
  // afresh: one of that header and colour that is not among `held` (the
  // labels held before the attempt) and stands under no deck, as the create
  // left it, is the answer. The create is done once the label cache holds
  // it and `then` (putting it under its deck) has succeeded: until then the
  // next create of that label finds it and goes on from there.
  QCoro::Task<LabelHint> createLabel(QString header, QString color, HeldIds held,
                                     CreateFollowUp<LabelHint> then = {}) const;
  // The user changes `label` by hand (its connections, name or colour) or
  // deletes it. A create of its header and colour in doubt that may have
  // made it is settled, so that it never takes the label over what the user
  // did: the next create of that name goes to the service as a new one.
  void settleCreateOf(const LabelHint& label) const;
  QCoro::Task<LabelHint> updateLabel(QString id, QString header, QString color) const;
  QCoro::Task<void> deleteLabel(QString id) const;
  QCoro::Task<LabelHint> replaceDeckConnections(QString id, QStringList deckIds) const;

  // "#RRGGBB" or "#AARRGGBB" (every "#" removed); anything else the accent blue.
  static quint32 _hexToColor(const QString& text);
};

// A label's colour as the practice decks and the settings' decks and labels
// tab draw it (0xAARRGGBB, always opaque): the text without its first "#"
// read as one to sixteen hexadecimal digits, of which the lowest 24 bits are
// red, green and blue; anything else the accent blue. Unlike _hexToColor, an
// eight-digit text loses its alpha byte and other lengths are read too.
quint32 deckLabelColor(const QString& text);
