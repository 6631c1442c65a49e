#pragma once

// Client of the pending AI-suggested cards and of the MCP connection links.
// Every failure passes to the caller unchanged: the API client's
// ApiException, or a FormatError when an answer is not of the expected kind.

#include "core/ai_cards/ai_suggested_card.h"
#include "core/net/create_once.h"

#include <QCoroTask>
#include <QList>
#include <QString>
#include <QStringList>

#include <optional>

class AICardService {
 public:
  QCoro::Task<int> countPending();
  QCoro::Task<QList<AISuggestedCard>> listCards();
  // Texts are trimmed and sent only when given; an unedited card sends {}.
  QCoro::Task<AISuggestedCard> acceptCard(QString id, std::optional<QString> frontText = std::nullopt,
                                          std::optional<QString> backText = std::nullopt);
  QCoro::Task<AISuggestedCard> rejectCard(QString id);
  QCoro::Task<int> acceptAll(QStringList ids);

  QCoro::Task<QList<MCPLinkToken>> listTokens();
  // The answer carries the connection URL, a credential: hand it to the
  // caller only, never to the log. A failed request is looked up among the
  // links: an active one of that label not among `held` is the one it made,
  // given without its URL unless the list carries it.
  QCoro::Task<MCPLinkToken> createToken(QString label, HeldIds held);
  QCoro::Task<void> revokeToken(QString id);

 private:
  static QCoro::Task<MCPLinkToken> sendToken(QString label);
  static QCoro::Task<std::optional<MCPLinkToken>> findToken(QString label, HeldIds held);
};
