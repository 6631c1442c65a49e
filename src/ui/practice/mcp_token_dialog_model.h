#pragma once

// The state and the operations of the MCP connection links dialog, without
// widgets: the name typed, the links in the service's order, the loading and
// creating flags, the link created last in this dialog and the footer error.
//
// The connection URL is a credential. It is taken only from the answer to a
// creation made in this dialog, held here and nowhere else (never in a list,
// the log or a store), replaced by a later creation and gone with the model;
// a listed link never shows one, even when the list carries it.

#include "core/ai_cards/ai_card_service.h"
#include "core/ai_cards/ai_suggested_card.h"
#include "core/base/async.h"

#include <QCoroTask>
#include <QList>
#include <QObject>
#include <QString>
#include <QTimeZone>

#include <functional>
#include <optional>

class McpTokenDialogModel final : public QObject {
  Q_OBJECT
  Q_DISABLE_COPY_MOVE(McpTokenDialogModel)

 public:
  static inline const QString kUrlLost = QStringLiteral(
      "The link was created, but its URL did not arrive. Disconnect it and create another.");

  explicit McpTokenDialogModel(QObject* parent = nullptr);
  ~McpTokenDialogModel() override;

  // The confirmation of a disconnection; true only for "Disconnect".
  void setConfirmRevoke(std::function<DialogTask<bool>(MCPLinkToken)> confirm) {
    m_confirmRevoke = std::move(confirm);
  }
  // The first load, not awaited.
  void start();

  const QString& name() const { return m_name; }
  void setName(const QString& name) { m_name = name; }
  const QList<MCPLinkToken>& links() const { return m_links; }
  bool isLoading() const { return m_loading; }
  // The newest read of the list failed: the list area says so, not "No
  // links yet.", and offers to read it again ("Create" waits for a list).
  bool listFailed() const { return m_listFailed; }
  bool isCreating() const { return m_creating; }
  // "Create" waits for the list: only the links listed before a creation
  // tell the one it made from a link of the same name in use elsewhere.
  bool canCreate() const { return m_listed && !m_creating; }
  // Whether a link was created in this dialog (the URL box shows).
  bool hasCreatedLink() const { return m_created.has_value(); }
  // The created link's connection URL; "" when the answer had none.
  QString createdUrl() const;
  const std::optional<QString>& errorText() const { return m_error; }

  // A row's subtitle: "disconnected", "never used" or "last used " and the
  // last use in `zone` as "YYYY-MM-DD HH:MM:SS.mmm", three more digits when
  // its microseconds are not zero.
  static QString rowSubtitle(const MCPLinkToken& link, const QTimeZone& zone = QTimeZone::systemTimeZone());

  // A load that a newer one replaced completes without applying anything;
  // the loading flag follows the newest load.
  QCoro::Task<void> _loadTokens();
  QCoro::Task<void> _createToken();
  QCoro::Task<void> _revoke(MCPLinkToken link);
  // Puts the created link's URL on the clipboard and asks for "URL copied".
  void copyUrl();

  void launch(QCoro::Task<void> task, const QString& what) { m_tasks.launch(std::move(task), what); }

 Q_SIGNALS:
  void changed();
  // The name field was emptied by a creation.
  void nameCleared();
  // A notice for the dialog to show (info, 3 seconds).
  void noticeRequested(const QString& message);

 private:
  QCoro::Task<void> loadTokens();
  // The disconnection on a copy of the service, and with the dialog there
  // what follows it.
  static QCoro::Task<void> sendRevoke(AICardService service, QString id);
  QCoro::Task<void> revokeShown(QString id);

  std::function<DialogTask<bool>(MCPLinkToken)> m_confirmRevoke;
  AICardService m_service;
  QString m_name;
  QList<MCPLinkToken> m_links;
  bool m_loading = true;
  bool m_listed = false;  // a list has arrived
  bool m_listFailed = false;
  bool m_creating = false;
  std::optional<MCPLinkToken> m_created;
  std::optional<QString> m_error;
  TaskScope m_tasks{QStringLiteral("McpTokenDialog")};
};
