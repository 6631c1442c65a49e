#include "ui/practice/mcp_token_dialog_model.h"

#include "core/base/exceptions.h"
#include "core/platform/clipboard_access.h"

#include <QDateTime>

McpTokenDialogModel::McpTokenDialogModel(QObject* parent) : QObject(parent) {}

McpTokenDialogModel::~McpTokenDialogModel() = default;

void McpTokenDialogModel::start() { launch(_loadTokens(), QStringLiteral("load links")); }

QString McpTokenDialogModel::createdUrl() const {
  if (!m_created) return {};
  return m_created->mcpUrl.value_or(QString());
}

QString McpTokenDialogModel::rowSubtitle(const MCPLinkToken& link, const QTimeZone& zone) {
  if (link.revokedAt) return QStringLiteral("disconnected");
  if (!link.lastUsedAt) return QStringLiteral("never used");
  QString text = QStringLiteral("last used ") + link.lastUsedAt->toTimeZone(zone).toString(
                                                    QStringLiteral("yyyy-MM-dd HH:mm:ss.zzz"));
  if (link.lastUsedAtMicros != 0) text += QStringLiteral("%1").arg(link.lastUsedAtMicros, 3, 10, QLatin1Char('0'));
  return text;
}

QCoro::Task<void> McpTokenDialogModel::_loadTokens() { return m_tasks.finishUnlessGone(loadTokens()); }

// Only the newest load applies: a list asked for before a creation or a
// disconnection would otherwise bring back the link as it was before.
QCoro::Task<void> McpTokenDialogModel::loadTokens() {
  const TaskScope::Load load = m_tasks.startLoad();
  m_loading = true;
  Q_EMIT changed();
  try {
    auto listing = TaskScope::latest(load, m_service.listTokens());
    QList<MCPLinkToken> links = co_await listing;
    // A list never shows a URL, whatever the service sent with it.
    for (MCPLinkToken& link : links) link.mcpUrl.reset();
    m_links = std::move(links);
    m_listed = true;
    m_listFailed = false;
    m_error.reset();
  } catch (const std::exception& e) {
    m_listFailed = true;
    m_error = QStringLiteral("Could not load tokens: ") + exceptionText(e);
  }
  m_loading = false;
  Q_EMIT changed();
}

QCoro::Task<void> McpTokenDialogModel::_createToken() {
  const QString name = m_name.trimmed();
  if (name.isEmpty() || !canCreate()) co_return;
  m_creating = true;
  Q_EMIT changed();
  try {
    // The links listed now: none of them is the one a lost answer made.
    auto creating = m_tasks.guarded(m_service.createToken(name, heldIdsOf(m_links)));
    MCPLinkToken created = co_await creating;
    m_name.clear();
    Q_EMIT nameCleared();
    // Made, but its answer was lost on the way and the list carries no URL:
    // the link cannot be used, which the footer says instead of an empty box.
    const bool urlLost = !created.mcpUrl || created.mcpUrl->isEmpty();
    if (urlLost)
      m_created.reset();
    else
      m_created = std::move(created);
    Q_EMIT changed();
    auto reload = _loadTokens();
    co_await reload;
    if (urlLost) m_error = kUrlLost;
  } catch (const std::exception& e) {
    m_error = QStringLiteral("Could not create token: ") + exceptionText(e);
  }
  m_creating = false;
  Q_EMIT changed();
}

QCoro::Task<void> McpTokenDialogModel::_revoke(MCPLinkToken link) {
  if (!m_confirmRevoke) co_return;
  // The alert answers once it has faded out; the links dialog may be closed
  // by then, and the disconnection confirmed is still sent.
  auto revoking = TaskScope::afterDialog<bool>(
      m_tasks.alive(), m_confirmRevoke(link), [this, id = link.id](bool) { return revokeShown(id); },
      [service = m_service, id = link.id](bool) { return sendRevoke(service, id); });
  co_await revoking;
}

QCoro::Task<void> McpTokenDialogModel::sendRevoke(AICardService service, QString id) {
  auto revoking = service.revokeToken(std::move(id));
  co_await revoking;
}

QCoro::Task<void> McpTokenDialogModel::revokeShown(QString id) {
  try {
    auto revoking = m_tasks.guarded(sendRevoke(m_service, id));
    co_await revoking;
  } catch (const std::exception& e) {
    m_error = QStringLiteral("Could not revoke token: ") + exceptionText(e);
    Q_EMIT changed();
    co_return;
  }
  auto reload = _loadTokens();
  co_await reload;
}

void McpTokenDialogModel::copyUrl() {
  if (!m_created) return;
  ClipboardAccess::instance().writeText(createdUrl());
  Q_EMIT noticeRequested(QStringLiteral("URL copied"));
}
