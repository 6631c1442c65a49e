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

QCoro::Task<void> SuggestedCardsViewModel::acceptAs(AICardService service, QString id, std::optional<QString> front,
                                                    std::optional<QString> back) {
  auto accepting = service.acceptCard(std::move(id), std::move(front), std::move(back));
  co_await accepting;
}

QCoro::Task<void> SuggestedCardsViewModel::rejectById(AICardService service, QString id) {
  auto rejecting = service.rejectCard(std::move(id));
  co_await rejecting;
}

QCoro::Task<void> SuggestedCardsViewModel::acceptIds(AICardService service, QStringList ids) {
  // The accepted count is not used: the reload shows what is left.
  auto accepting = service.acceptAll(std::move(ids));
  co_await accepting;
}

QCoro::Task<void> SuggestedCardsViewModel::_accept(AISuggestedCard card) {
  auto run = _runBusy([service = m_service, id = card.id] { return acceptAs(service, id, std::nullopt, std::nullopt); });
  co_await run;
}

// A dialog answers once it has faded out; the view may be gone by then. The
// change confirmed is sent either way (on a copy of the service); the busy
// flag and the reload need the view.

QCoro::Task<void> SuggestedCardsViewModel::_editAndAccept(AISuggestedCard card) {
  if (!m_seams.editCard) co_return;
  // The texts go out as typed (the service trims and judges them).
  auto accept = [service = m_service, id = card.id](EditedCardTexts texts) {
    return acceptAs(service, id, texts.frontText, texts.backText);
  };
  auto run = TaskScope::afterDialog<std::optional<EditedCardTexts>>(
      m_tasks.alive(), m_seams.editCard(card),
      [this, accept](EditedCardTexts texts) { return _runBusy([accept, texts] { return accept(texts); }); },
      accept);
  co_await run;
}

QCoro::Task<void> SuggestedCardsViewModel::_reject(AISuggestedCard card) {
  if (!m_seams.confirmReject) co_return;
  auto reject = [service = m_service, id = card.id](bool) { return rejectById(service, id); };
  auto run = TaskScope::afterDialog<bool>(
      m_tasks.alive(), m_seams.confirmReject(card),
      [this, reject](bool yes) { return _runBusy([reject, yes] { return reject(yes); }); }, reject);
  co_await run;
}

QCoro::Task<void> SuggestedCardsViewModel::_acceptAll() {
  if (m_cards.isEmpty() || !m_seams.confirmAcceptAll) co_return;
  // The suggestions the dialog counted: a refresh that lands while it is
  // open may bring one the user has never seen, which "Accept all" must not
  // make a card of (it could no longer be rejected).
  QStringList counted;
  for (const AISuggestedCard& card : std::as_const(m_cards)) counted << card.id;
  auto run = TaskScope::afterDialog<bool>(
      m_tasks.alive(), m_seams.confirmAcceptAll(static_cast<int>(counted.size())),
      [this, counted](bool) { return _runBusy([service = m_service, counted] { return acceptIds(service, counted); }); },
      [service = m_service, counted](bool) { return acceptIds(service, counted); });
  co_await run;
}

void SuggestedCardsViewModel::_openTokenManager() {
  if (m_seams.openTokenManager) m_seams.openTokenManager();
}
