#pragma once

// The state and the operations of the AI suggestions view, without widgets:
// the pending suggestions in the service's order, the loading and busy flags
// and the load's error. Every change (accept, edit and accept, reject, accept
// all) runs under the busy flag and is followed by a fresh load, whose count
// goes to the caller's callback. The three dialogs and the links dialog are
// reached through SuggestedCardsSeams; notices go out through
// noticeRequested(). Results that arrive after the model is gone change
// nothing; a change confirmed in a dialog is still sent when the view closes
// while the dialog fades out.

#include "core/ai_cards/ai_card_service.h"
#include "core/ai_cards/ai_suggested_card.h"
#include "core/base/async.h"

#include <QCoroTask>
#include <QList>
#include <QObject>
#include <QString>

#include <functional>
#include <optional>
#include <utility>

// The front and back texts confirmed in the edit dialog.
struct EditedCardTexts {
  QString frontText;
  QString backText;
};

struct SuggestedCardsSeams {
  // The edit dialog; the two texts when closed with "Accept", none otherwise.
  std::function<DialogTask<std::optional<EditedCardTexts>>(AISuggestedCard)> editCard;
  // The reject alert; true only when closed with "Reject".
  std::function<DialogTask<bool>(AISuggestedCard)> confirmReject;
  // The accept-all alert for this many suggestions; true only with "Accept all".
  std::function<DialogTask<bool>(int)> confirmAcceptAll;
  // Shows the links dialog without waiting for it.
  std::function<void()> openTokenManager;
};

class SuggestedCardsViewModel final : public QObject {
  Q_OBJECT
  Q_DISABLE_COPY_MOVE(SuggestedCardsViewModel)

 public:
  // `onCountChanged` receives the number of suggestions after every
  // successful load.
  explicit SuggestedCardsViewModel(std::function<void(int)> onCountChanged = {}, QObject* parent = nullptr);
  ~SuggestedCardsViewModel() override;

  void setSeams(SuggestedCardsSeams seams) { m_seams = std::move(seams); }
  // The first load, not awaited.
  void start();

  const QList<AISuggestedCard>& cards() const { return m_cards; }
  bool isLoading() const { return m_loading; }
  bool isBusy() const { return m_busy; }
  const std::optional<QString>& errorText() const { return m_error; }

  // "Cards proposed by a connected AI chat." for none, else "<n> card(s)
  // awaiting your review."
  static QString headerSubtitle(int count);

  // Replaces every earlier load: an older one that answers later changes
  // nothing (it ends with TaskScope::TaskCancelled).
  QCoro::Task<void> _loadCards();
  // Busy on, the change, then a load whether the change failed or not.
  QCoro::Task<void> _runBusy(std::function<QCoro::Task<void>()> change);
  QCoro::Task<void> _accept(AISuggestedCard card);
  QCoro::Task<void> _editAndAccept(AISuggestedCard card);
  QCoro::Task<void> _reject(AISuggestedCard card);
  QCoro::Task<void> _acceptAll();
  void _openTokenManager();

  // Runs an operation of the view for as long as the model lives.
  void launch(QCoro::Task<void> task, const QString& what) { m_tasks.launch(std::move(task), what); }
  void launch(DialogTask<void> dialog, const QString& what) { m_tasks.launch(std::move(dialog), what); }

 Q_SIGNALS:
  void changed();
  // A notice for the view to show (info, 3 seconds).
  void noticeRequested(const QString& message);

 private:
  // The changes, on copies of the service: they touch nothing of the view,
  // so that one confirmed runs to its end when the view closes.
  static QCoro::Task<void> acceptAs(AICardService service, QString id, std::optional<QString> front,
                                    std::optional<QString> back);
  static QCoro::Task<void> rejectById(AICardService service, QString id);
  static QCoro::Task<void> acceptIds(AICardService service, QStringList ids);

  std::function<void(int)> m_onCountChanged;
  SuggestedCardsSeams m_seams;
  AICardService m_service;
  QList<AISuggestedCard> m_cards;
  bool m_loading = true;
  bool m_busy = false;
  std::optional<QString> m_error;
  TaskScope m_tasks{QStringLiteral("SuggestedCardsView")};
};
