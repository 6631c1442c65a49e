#pragma once

// The two small views that every practice tab uses: the empty state (an
// icon, a title and a message, centred) and the inline error card (the
// message with a "Retry" button).

#include <QString>
#include <QWidget>

#include <functional>

class EmptyState final : public QWidget {
  Q_OBJECT

 public:
  EmptyState(const QString& icon, const QString& title, const QString& message, QWidget* parent = nullptr);
};

class InlineError final : public QWidget {
  Q_OBJECT

 public:
  InlineError(const QString& message, std::function<void()> onRetry, QWidget* parent = nullptr);

  QString message() const { return m_message; }

 protected:
  void paintEvent(QPaintEvent* event) override;

 private:
  QString m_message;
};
