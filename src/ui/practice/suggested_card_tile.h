#pragma once

// One pending AI suggestion as a card (front with its deck badge, the back
// as Markdown, the examples, and Reject, Edit and Accept), and the pill that
// names the suggested deck. Every text here came from an external AI client:
// labels draw it as plain text, the back only through MarkdownText.

#include "core/ai_cards/ai_suggested_card.h"

#include <QWidget>

#include <functional>

class QBoxLayout;
class StyledButton;
class TextView;

class DeckBadge final : public QWidget {
  Q_OBJECT

 public:
  explicit DeckBadge(const QString& name, QWidget* parent = nullptr);

 protected:
  void paintEvent(QPaintEvent* event) override;
};

struct SuggestedCardTileActions {
  std::function<void()> onAccept;
  std::function<void()> onEdit;
  std::function<void()> onReject;
};

class SuggestedCardTile final : public QWidget {
  Q_OBJECT

 public:
  // At this width available to the actions or more they form one row with
  // the "from" text; below it they wrap beneath it.
  static constexpr int kOneRowWidth = 600;
  static bool actionsInOneRow(int width) { return width >= kOneRowWidth; }

  SuggestedCardTile(const AISuggestedCard& card, bool busy, SuggestedCardTileActions actions,
                    QWidget* parent = nullptr);

  const QString& cardId() const { return m_cardId; }
  // Busy disables the three buttons.
  void setBusy(bool busy);
  bool isOneRow() const { return m_oneRow; }

 protected:
  void paintEvent(QPaintEvent* event) override;
  void resizeEvent(QResizeEvent* event) override;

 private:
  QWidget* buildActions(const AISuggestedCard& card, SuggestedCardTileActions actions);
  void arrangeActions();

  QString m_cardId;
  QBoxLayout* m_actionsLayout = nullptr;
  QWidget* m_buttons = nullptr;
  QList<StyledButton*> m_buttonList;
  bool m_oneRow = true;
};
