#pragma once

// The dialogs of the decks and labels tab: the deck and label dialogs
// (AppDialog frames), the typed-name confirmation and the two connection
// checklists (plain alert dialogs). Each completes once its dialog has
// closed, with none when it was dismissed or cancelled.

#include "core/base/dialog_task.h"
#include "core/decks/deck.h"
#include "core/labels/label.h"
#include "ui/kit/hover_click_widget.h"
#include "ui/settings/label_settings_view_model.h"

#include <QCoroTask>
#include <QList>
#include <QString>
#include <QStringList>

#include <optional>

class IconView;

struct SettingsDialogs {
  static DialogTask<std::optional<DeckDialogResult>> _showDeckDialog(QWidget* context,
                                                                     std::optional<Deck> deck);
  static DialogTask<std::optional<LabelDialogResult>> _showLabelDialog(QWidget* context,
                                                                       std::optional<LabelHint> label,
                                                                       std::optional<QString> presetDeckId,
                                                                       QList<Deck> decks,
                                                                       QList<quint32> palette);
  // True when confirmed, false after "Cancel".
  static DialogTask<std::optional<bool>> _confirmDestructive(QWidget* context, QString message, QString title,
                                                             QString name);
  // The ticked label ids, in the order they were ticked.
  static DialogTask<std::optional<QStringList>> chooseDeckLabels(QWidget* context, Deck deck,
                                                                 QList<LabelHint> labels, QStringList ticked);
  // The ticked deck ids, in the order they were ticked.
  static DialogTask<std::optional<QStringList>> chooseLabelDecks(QWidget* context, LabelHint label,
                                                                 QList<Deck> decks, QStringList ticked);

  // The dialogs above over `context`, for the view-model.
  static DecksLabelsDialogs over(QWidget* context);
};

// One palette colour as a circle of 40; the chosen one wears a white ring and
// a check mark.
class ColorSwatch final : public HoverClickWidget {
  Q_OBJECT

 public:
  explicit ColorSwatch(quint32 argb, QWidget* parent = nullptr);
  quint32 color() const { return m_color; }
  bool isMarked() const { return m_marked; }
  void setMarked(bool marked);

 protected:
  void paintEvent(QPaintEvent* event) override;

 private:
  quint32 m_color;
  bool m_marked = false;
  IconView* m_check;
};

// A checklist row: the box first, the title, a lock for a system label.
class CheckRow final : public HoverClickWidget {
  Q_OBJECT

 public:
  CheckRow(const QString& title, bool locked, bool checked, QWidget* parent = nullptr);
  bool isChecked() const { return m_checked; }

 Q_SIGNALS:
  void toggled(bool checked);

 protected:
  void paintEvent(QPaintEvent* event) override;

 private:
  bool m_checked;
};
