#pragma once

// The deck editor's state without widgets: the name and description, the
// label chips in the page's label order, the chosen label ids in the order
// chosen (the deck's own first), and what a valid form closes with.

#include "core/base/json.h"
#include "core/decks/deck.h"

#include <QList>
#include <QString>
#include <QStringList>

#include <optional>

struct DeckEditorResult {
  QString name;         // trimmed
  QString description;  // trimmed, possibly empty
  QStringList labelIds;
  bool operator==(const DeckEditorResult&) const = default;
};

class DeckEditorModel {
 public:
  struct Chip {
    QString id;
    QString text;  // the header, or "Unnamed label"
    bool selected = false;
    bool operator==(const Chip&) const = default;
  };

  // `labels`: label id -> label object, in the page's order.
  DeckEditorModel(std::optional<DeckDetail> deck, Json labels);

  bool isEdit() const { return m_isEdit; }
  QString title() const;
  QString submitLabel() const;

  QString name;
  QString description;

  bool hasLabels() const { return !m_labels.empty(); }
  QList<Chip> chips() const;
  const QStringList& selectedLabelIds() const { return m_selected; }
  void toggleLabel(const QString& labelId);

  // "Enter a deck name" when blank after trimming.
  static std::optional<QString> validateName(const QString& value);
  // None while the name is invalid.
  std::optional<DeckEditorResult> submit() const;
  // What the editor of `deck` gives back when nothing is changed in it.
  static DeckEditorResult opened(const Deck& deck);

 private:
  bool m_isEdit = false;
  Json m_labels;
  QStringList m_selected;
};
