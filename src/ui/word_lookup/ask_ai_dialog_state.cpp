/*
 * Puts one question to the AI service and keeps the answer, or the failure's text, for a view to
 * read. start() runs the load as a task of the state's own scope; changed() follows each update,
 * so a listener reads the getters afresh.
 */
#include "ui/word_lookup/ask_ai_dialog_state.h"

#include "core/base/exceptions.h"
#include "core/base/json.h"

AskAiDialogState::AskAiDialogState(QString text, QString category, QObject* parent)
    : QObject(parent), m_text(std::move(text)), m_category(std::move(category)) {}

void AskAiDialogState::start() { m_tasks.launch(_loadAnswer(), QStringLiteral("Asking the AI")); }

QCoro::Task<void> AskAiDialogState::_loadAnswer() {
  m_loading = true;
  m_error.reset();
  Q_EMIT changed();
  try {
    auto asking = m_tasks.guarded(m_service.ask(m_text, m_category));
    const Json answer = co_await asking;
    m_answer = json::toQ(answer.at("answer_markdown").get<std::string>());
    Q_EMIT changed();
  } catch (const TaskScope::TaskCancelled&) {
    // A cancelled load ends here without another signal, leaving the flags as they stood.
    throw;
  } catch (const AppException& failure) {
    m_error = failure.message();
    Q_EMIT changed();
  } catch (const std::exception& failure) {
    m_error = QString::fromUtf8(failure.what());
    Q_EMIT changed();
  }
  m_loading = false;
  Q_EMIT changed();
}
