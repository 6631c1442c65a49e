#pragma once

// The AI suggestions: the pending cards that a connected AI chat proposed,
// each to accept, edit and accept, or reject, all to accept at once, and the
// way to the MCP links dialog; over SuggestedCardsViewModel. Shown at the top
// of the practice page's Flashcards tab (with the page's views below it in
// the same list) and alone at "/review/suggested".
//
// Tiles (and their Markdown) are built as they come near the viewport, so
// that hundreds of suggestions open as fast as a few.

#include "core/ai_cards/ai_suggested_card.h"
#include "core/base/dialog_task.h"
#include "ui/practice/practice_view_args.h"

#include <QCoroTask>
#include <QPointer>
#include <QWidget>

#include <optional>

class IconButton;
class QScrollArea;
class QVBoxLayout;
class StyledButton;
class SuggestedCardsViewModel;
class TextView;
struct EditedCardTexts;

namespace suggested_cards_detail {
class LazyTiles;
class BusyLayer;
}  // namespace suggested_cards_detail

class SuggestedCardsView final : public QWidget {
  Q_OBJECT
  Q_DISABLE_COPY_MOVE(SuggestedCardsView)

 public:
  explicit SuggestedCardsView(SuggestedCardsViewArgs args = {}, QWidget* parent = nullptr);
  ~SuggestedCardsView() override;

  SuggestedCardsViewModel* viewModel() const { return m_vm; }
  QScrollArea* list() const { return m_scroll; }
  // The tiles built so far, in list order.
  int builtTileCount() const;

 protected:
  void resizeEvent(QResizeEvent* event) override;
  void showEvent(QShowEvent* event) override;

 private:
  QWidget* buildHeader();
  void redraw();
  void rebuildContent();
  QWidget* buildEmptyCard();
  QWidget* buildErrorCard(const QString& message);

  DialogTask<std::optional<EditedCardTexts>> editCard(AISuggestedCard card);
  DialogTask<bool> confirmReject(AISuggestedCard card);
  DialogTask<bool> confirmAcceptAll(int count);

  // What the content shows; rebuilt only when it changes.
  enum class Shown { none, loading, error, empty, list };

  SuggestedCardsViewModel* m_vm;
  QScrollArea* m_scroll = nullptr;
  QVBoxLayout* m_column = nullptr;
  QVBoxLayout* m_content = nullptr;
  TextView* m_subtitle = nullptr;
  IconButton* m_refresh = nullptr;
  StyledButton* m_acceptAll = nullptr;
  QPointer<suggested_cards_detail::LazyTiles> m_tiles;
  suggested_cards_detail::BusyLayer* m_busyLayer = nullptr;
  Shown m_shown = Shown::none;
  QList<AISuggestedCard> m_shownCards;
};
