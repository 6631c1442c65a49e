#pragma once

// Tab 2 of the settings screen, the decks and labels: only the spinner while
// the lists load; otherwise the header, the summary row with "New deck" and
// "New label", the hints, the busy bar, the failure card and the tree. It is
// built anew from the view-model whenever what it shows changed.

#include "ui/settings/deck_label_tree.h"

#include <QString>
#include <QWidget>

class LabelSettingsViewModel;
class QScrollArea;
class QVBoxLayout;

class DecksLabelsPage final : public QWidget {
  Q_OBJECT

 public:
  static constexpr int kMaxContentWidth = 1000;
  static constexpr int kWideFrom = 600;
  static constexpr int kSummaryRowFrom = 560;

  explicit DecksLabelsPage(LabelSettingsViewModel* vm, QWidget* parent = nullptr);

  void refresh();
  DeckLabelTree* tree() const { return m_tree; }
  QScrollArea* scrollArea() const { return m_scroll; }
  int margin() const;
  bool isSummaryInOneRow() const { return m_summaryInOneRow; }

 protected:
  void resizeEvent(QResizeEvent* event) override;
  void showEvent(QShowEvent* event) override;

 private:
  // The state the page was last built from; equal keys build the same page.
  QString stateKey() const;
  void _buildLabelsTab();
  QWidget* buildSummary(int contentWidth);
  QWidget* buildFailureCard(const QString& failure);

  LabelSettingsViewModel* m_vm;
  QScrollArea* m_scroll;
  QWidget* m_content = nullptr;
  DeckLabelTree* m_tree = nullptr;
  TreeFolding m_folding;
  QString m_builtKey;
  bool m_summaryInOneRow = true;
  int m_keptScroll = -1;
};
