#pragma once

// The flashcard side of the application: cards, grades waiting to be sent,
// grades that were set aside, the service's answer to a grade, and the
// statistics and history of the practice page. Cards and statistics come
// from the service and are read leniently; the grade records are written by
// this client and read strictly.

#include "core/base/json.h"

#include <QByteArray>
#include <QDateTime>
#include <QList>
#include <QString>

#include <map>
#include <memory>
#include <optional>
#include <string>

// The subtitle line that a card was saved from.
struct ReviewContext {
  std::optional<QString> id;
  QString text;

  static ReviewContext fromJson(const Json& json);
  Json toJson() const;
  bool operator==(const ReviewContext&) const = default;
};

// A JSON value whose copies share one unchanging value: every grade copies
// every card of the offline state, and a card's video is never changed here.
class SharedJson {
 public:
  // Implicit, so that a card takes a value as it did before it was shared.
  SharedJson(Json value) : m_value(std::make_shared<const Json>(std::move(value))) {}
  const Json& operator*() const { return *m_value; }
  const Json* operator->() const { return m_value.get(); }
  bool operator==(const SharedJson& other) const {
    return m_value == other.m_value || *m_value == *other.m_value;
  }

 private:
  std::shared_ptr<const Json> m_value;
};

struct ReviewCard {
  QString id;
  std::optional<QString> highlightId;
  QString cardType = QStringLiteral("highlight");
  std::optional<QString> backText;
  qint64 stateVersion = 0;
  int bucket = 1;  // Leitner box, 1..5
  std::optional<QDateTime> dueAt;
  std::optional<bool> serverIsDue;
  QString frontText;
  std::optional<QString> labelId;
  std::optional<QString> labelHeader;
  std::optional<ReviewContext> subtitleContext;
  std::optional<SharedJson> video;
  std::optional<double> timestamp;  // seconds

  // Lenient; throws FormatError only when "is_due" is neither a boolean nor null.
  static ReviewCard fromJson(const Json& json);
  Json toJson() const;
  // Appends the text of toJson() as json::dump writes it, without building it.
  void appendJson(QByteArray& out) const;

  bool isManual() const { return cardType == QLatin1String("manual"); }
  bool isDueAt(const QDateTime& time) const;

  // Due time and service flag: cleared when the clear flag is set, else
  // replaced when given, else kept.
  ReviewCard copyWith(int newBucket, qint64 newStateVersion, std::optional<QDateTime> newDueAt = std::nullopt,
                      std::optional<bool> newServerIsDue = std::nullopt, bool clearDueAt = false,
                      bool clearServerIsDue = false) const;

  bool operator==(const ReviewCard&) const = default;
};

// The answer to saving a word as a highlight, with the flashcard made from it.
struct HighlightReviewResponse {
  ReviewCard card;

  // Throws FormatError "Highlight response is missing review".
  static HighlightReviewResponse fromJson(const Json& answer);
};

// One grade given on this device, waiting to be sent.
struct ReviewGradeEvent {
  QString reviewId;
  bool correct = false;
  QString clientEventId;
  QDateTime reviewedAt;
  qint64 responseTimeMs = 0;
  qint64 expectedVersion = 0;
  int localBucket = 1;
  QDateTime localDueAt;
  int previousBucket = 1;
  std::optional<QDateTime> previousDueAt;
  qint64 previousStateVersion = 0;
  std::optional<bool> previousServerIsDue;
  bool previousStateKnown = false;

  // Strict; throws FormatError "Malformed local review grade event".
  static ReviewGradeEvent fromJson(const Json& json);
  // The request body of a grade.
  Json toApiJson() const;
  // The stored form.
  Json toJson() const;
  void appendJson(QByteArray& out) const;
  ReviewGradeEvent withPreviousStateFrom(const ReviewGradeEvent& other) const;

  bool operator==(const ReviewGradeEvent&) const = default;
};

// A grade set aside: refused by the service, or unreadable in storage.
struct ReviewFailedGradeEvent {
  Json event;  // the stored form of the event, or whatever was found
  QString reason;
  std::optional<int> statusCode;
  QDateTime failedAt;

  // Throws FormatError "Failed review event is missing event data".
  static ReviewFailedGradeEvent fromJson(const Json& json);
  Json toJson() const;
  void appendJson(QByteArray& out) const;

  bool operator==(const ReviewFailedGradeEvent&) const = default;
};

// The service's answer to a grade.
struct ReviewGradeResult {
  int bucket = 1;
  QDateTime dueAt;
  qint64 stateVersion = 0;

  // Throws FormatError "Malformed review grade response".
  static ReviewGradeResult fromJson(const Json& json);
};

struct ReviewActivity {
  QDateTime date;
  int reviewed = 0;
  double accuracy = 0.0;
  static ReviewActivity fromJson(const Json& json);
  bool operator==(const ReviewActivity&) const = default;
};

struct ReviewProblemWord {
  QString wordRef;
  int forgotCount = 0;
  int reviewCount = 0;
  static ReviewProblemWord fromJson(const Json& json);
  bool operator==(const ReviewProblemWord&) const = default;
};

struct ReviewStats {
  int total = 0;
  int reviewedToday = 0;
  double accuracy = 0.0;
  int dailyStreak = 0;
  int rememberedCount = 0;
  int forgotCount = 0;
  int masteredCount = 0;
  std::map<int, int> boxDistribution;
  QList<ReviewActivity> recentActivity;
  QList<ReviewProblemWord> problemWords;
  static ReviewStats fromJson(const Json& json);
  bool operator==(const ReviewStats&) const = default;
};

struct ReviewHistoryEvent {
  std::optional<QString> wordRef;
  QString result;
  int beforeBox = 1;
  int afterBox = 1;
  QDateTime reviewedAt;
  bool remembered() const { return result == QLatin1String("remembered"); }
  static ReviewHistoryEvent fromJson(const Json& json);
  bool operator==(const ReviewHistoryEvent&) const = default;
};

struct ReviewHistoryPage {
  QList<ReviewHistoryEvent> items;
  int page = 1;
  int totalPages = 0;
  // Throws FormatError when "items" is not a list.
  static ReviewHistoryPage fromJson(const Json& json);
  bool operator==(const ReviewHistoryPage&) const = default;
};
