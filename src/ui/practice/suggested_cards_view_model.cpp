#include "ui/practice/suggested_cards_view_model.h"

#include "core/base/exceptions.h"

#include <QStringList>

SuggestedCardsViewModel::SuggestedCardsViewModel(std::function<void(int)> onCountChanged, QObject* parent)
    : QObject(parent), m_onCountChanged(std::move(onCountChanged)) {}

SuggestedCardsViewModel::~SuggestedCardsViewModel() = default;

void SuggestedCardsViewModel::start() { launch(_loadCards(), QStringLiteral("load suggestions")); }

QString SuggestedCardsViewModel::headerSubtitle(int count) {
  if (count == 0) return QStringLiteral("Cards proposed by a connected AI chat.");
  return QString::number(count) + QStringLiteral(" card") + (count == 1 ? QString() : QStringLiteral("s")) +
         QStringLiteral(" awaiting your review.");
}

QCoro::Task<void> SuggestedCardsViewModel::_loadCards() {
  // Only the newest load applies: a list asked for before a change must not
  // bring back the suggestions that the change has handled.
  const TaskScope::Load load = m_tasks.startLoad();
  m_loading = true;
  Q_EMIT changed();
  try {
    auto listing = TaskScope::latest(load, m_service.listCards());
    QList<AISuggestedCard> cards = co_await listing;
    m_cards = std::move(cards);
    m_error.reset();
    m_loading = false;
    Q_EMIT changed();
    if (m_onCountChanged) m_onCountChanged(static_cast<int>(m_cards.size()));
  } catch (const std::exception& e) {
    m_error = QStringLiteral("Could not load AI suggestions: ") + exceptionText(e);
    m_loading = false;
    Q_EMIT changed();
  }
}

QCoro::Task<void> SuggestedCardsViewModel::_runBusy(std::function<QCoro::Task<void>()> change) {
  m_busy = true;
  Q_EMIT changed();
  try {
    auto running = m_tasks.guarded(change());
    co_await running;
  } catch (const std::exception& e) {
    Q_EMIT noticeRequested(QStringLiteral("Action failed: ") + exceptionText(e));
  }
  // A newer load may replace this one: it shows the list; the busy flag
  // still ends here, unless the view is gone.
  auto reload = m_tasks.finishUnlessGone(_loadCards());
  co_await reload;
  m_busy = false;
  Q_EMIT changed();
}

QCoro::Task<void> SuggestedCardsViewModel::acceptAs(QString id, std::optional<QString> front,
                                                    std::optional<QString> back) {
  auto accepting = m_service.acceptCard(std::move(id), std::move(front), std::move(back));
  co_await accepting;
}

QCoro::Task<void> SuggestedCardsViewModel::rejectById(QString id) {
  auto rejecting = m_service.rejectCard(std::move(id));
  co_await rejecting;
}

QCoro::Task<void> SuggestedCardsViewModel::acceptIds(QStringList ids) {
  // The accepted count is not used: the reload shows what is left.
  auto accepting = m_service.acceptAll(std::move(ids));
  co_await accepting;
}

QCoro::Task<void> SuggestedCardsViewModel::_accept(AISuggestedCard card) {
  auto run = _runBusy([this, id = card.id] { return acceptAs(id, std::nullopt, std::nullopt); });
  co_await run;
}

QCoro::Task<void> SuggestedCardsViewModel::_editAndAccept(AISuggestedCard card) {
  if (!m_seams.editCard) co_return;
  auto asking = m_tasks.guarded(m_seams.editCard(card));
  const std::optional<EditedCardTexts> texts = co_await asking;
  if (!texts) co_return;
  // The texts go out as typed (the service trims and judges them).
  auto run = _runBusy([this, id = card.id, texts = *texts] { return acceptAs(id, texts.frontText, texts.backText); });
  co_await run;
}

QCoro::Task<void> SuggestedCardsViewModel::_reject(AISuggestedCard card) {
  if (!m_seams.confirmReject) co_return;
  auto asking = m_tasks.guarded(m_seams.confirmReject(card));
  const bool confirmed = co_await asking;
  if (!confirmed) co_return;
  auto run = _runBusy([this, id = card.id] { return rejectById(id); });
  co_await run;
}

QCoro::Task<void> SuggestedCardsViewModel::_acceptAll() {
  if (m_cards.isEmpty() || !m_seams.confirmAcceptAll) co_return;
  auto asking = m_tasks.guarded(m_seams.confirmAcceptAll(static_cast<int>(m_cards.size())));
  const bool confirmed = co_await asking;
  if (!confirmed) co_return;
  QStringList ids;
  for (const AISuggestedCard& card : std::as_const(m_cards)) ids << card.id;
  auto run = _runBusy([this, ids] { return acceptIds(ids); });
  co_await run;
}

void SuggestedCardsViewModel::_openTokenManager() {
  if (m_seams.openTokenManager) m_seams.openTokenManager();
}
