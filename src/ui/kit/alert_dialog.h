#pragma once

// The ordinary alert dialog: a title row with an optional icon, content
// that scrolls when it is taller than the window allows, and a row of
// actions. A click on the barrier or Escape closes it without a value.
//
//   auto* dialog = new AlertDialog({.title = "Delete deck?", .content = body,
//                                   .actions = {{.label = "Cancel", .value = false},
//                                               {.label = "Delete", .value = true, .isPrimary = true}}});
//   const QVariant answer = co_await showAlertDialog(this, dialog);

#include "core/base/dialog_task.h"

#include <QColor>
#include <QCoroTask>
#include <QList>
#include <QString>
#include <QVariant>
#include <QWidget>

#include <functional>
#include <optional>

class QScrollArea;
class StyledButton;

struct AlertDialogAction {
  QString key;  // objectName of the button
  QString label;
  QString icon;  // none when empty
  // What the dialog closes with when the action has no onPressed.
  QVariant value;
  // Runs instead of closing (the action closes the dialog itself, or not).
  std::function<void()> onPressed;
  bool isPrimary = false;
  std::optional<QColor> background;  // a primary button's fill (a destructive red)
  bool enabled = true;
};

class AlertDialog final : public QWidget {
  Q_OBJECT

 public:
  struct Params {
    QString title;
    QString icon;
    QColor iconColor;            // invalid: the theme's primary colour
    QWidget* content = nullptr;  // owned by the dialog
    QList<AlertDialogAction> actions;
    std::optional<int> contentWidth;               // none: the content's own width, at least 280
    std::optional<double> maxContentHeightFactor;  // of the window height; none: 0.7
  };

  explicit AlertDialog(Params params, QWidget* parent = nullptr);

  QWidget* content() const { return m_params.content; }
  StyledButton* actionButton(const QString& key) const;
  QList<StyledButton*> actionButtons() const { return m_buttons; }
  // A dialog whose content changes enables its actions here.
  void setActionEnabled(const QString& key, bool enabled);

  QSize sizeHint() const override;

 protected:
  void paintEvent(QPaintEvent* event) override;

 private:
  int contentWidth() const;

  Params m_params;
  QScrollArea* m_scroll = nullptr;
  QList<StyledButton*> m_buttons;
};

// Shows the dialog over a dimmed page and completes, once it is gone, with
// the value it was closed with (invalid when dismissed).
DialogTask<QVariant> showAlertDialog(QWidget* context, AlertDialog* dialog);
