#pragma once

// The state of the Ask-AI dialog: the question sent to the service's own AI
// and its answer or failure. QtCore only, so that it is tested without
// widgets. Loading starts with start() and again with retry(); a late answer
// after the state is gone is dropped.

#include "core/ai/ai_service.h"
#include "core/base/async.h"

#include <QObject>
#include <QString>

#include <optional>

class AskAiDialogState final : public QObject {
  Q_OBJECT
  Q_DISABLE_COPY_MOVE(AskAiDialogState)

 public:
  // `text` is sent as given, untrimmed.
  AskAiDialogState(QString text, QString category, QObject* parent = nullptr);

  const QString& text() const { return m_text; }
  const QString& category() const { return m_category; }
  bool isLoading() const { return m_loading; }
  const std::optional<QString>& answer() const { return m_answer; }
  const std::optional<QString>& error() const { return m_error; }

  void start();
  void retry() { start(); }

 Q_SIGNALS:
  void changed();

 private:
  QCoro::Task<void> _loadAnswer();

  QString m_text;
  QString m_category;
  AiService m_service;
  bool m_loading = true;
  std::optional<QString> m_answer;
  std::optional<QString> m_error;
  TaskScope m_tasks{QStringLiteral("AskAiDialogState")};
};
