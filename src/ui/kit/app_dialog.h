#pragma once

// The one dialog frame of the application and the way to show it.
//
//   auto* dialog = new AppDialog({.title = "Delete video", .icon = "delete",
//                                 .child = body, .dismissible = true, .width = 420});
//   dialog->setActions({{.label = "Cancel", .onPressed = [dialog] { closeAppDialog(dialog); }},
//                       {.label = "Delete", .onPressed = [dialog] { closeAppDialog(dialog, true); },
//                        .isPrimary = true, .isDestructive = true}});
//   auto confirmed = co_await showAppDialog<bool>(this, dialog);
//
// showAppDialog completes only after the dialog's exit fade has ended and its
// views are destroyed, with the value it was closed with (none when it was
// closed by the backdrop, Escape, the close button or without a value).

#include "ui/kit/overlay_host.h"

#include <QCoroTask>
#include <QPointer>
#include <QVariant>
#include <QWidget>

#include <functional>
#include <optional>

class StyledButton;
class TextView;
class QScrollArea;

struct AppDialogAction {
  QString key;  // objectName of the button
  QString label;
  QString icon;                     // icon name; none when empty
  std::function<void()> onPressed;  // none: the button is disabled
  bool isPrimary = false;
  bool isLoading = false;
  bool isDestructive = false;
  bool isLeading = false;
};

// The first two values give the centred dialog, later ones the full-screen
// page. `auto` is a reserved word in C++, hence autoMode.
enum class AppDialogMode { autoMode, centered, fullScreen };

class AppDialog : public QWidget {
  Q_OBJECT

 public:
  struct Params {
    QString title;
    QString subtitle;
    QString icon;
    QWidget* child = nullptr;  // owned by the dialog
    QList<AppDialogAction> actions;
    std::optional<QString> errorText;
    AppDialogMode mode = AppDialogMode::autoMode;
    bool dismissible = true;
    bool scrollable = false;
    double width = 420;
    std::optional<double> maxHeight;
    std::function<void()> onClose;  // run by the close button instead of closing
  };

  explicit AppDialog(Params params, QWidget* parent = nullptr);

  bool isDismissible() const { return m_params.dismissible; }
  bool isFullScreen() const;
  const Params& params() const { return m_params; }
  QWidget* child() const { return m_params.child; }

  // Dialogs with state of their own change these while shown.
  void setTitle(const QString& title);
  void setSubtitle(const QString& subtitle);
  void setActions(const QList<AppDialogAction>& actions);
  void setErrorText(const std::optional<QString>& errorText);
  // A dialog that swaps its view while shown may take another width.
  void setWidth(double width);

  // The footer button of an action, found by its key.
  StyledButton* actionButton(const QString& key) const;
  QList<StyledButton*> actionButtons() const;
  QWidget* footer() const { return m_footer; }
  QWidget* header() const { return m_header; }
  QWidget* closeButton() const { return m_closeButton; }

  // Where the dialog stands in an area of the window's size.
  QRect geometryIn(const QRect& area) const;

 protected:
  void paintEvent(QPaintEvent* event) override;
  void resizeEvent(QResizeEvent* event) override;
  void moveEvent(QMoveEvent* event) override;

 private:
  void buildHeader();
  void buildFullScreenBar();
  void buildBody();
  void rebuildFooter();
  void onCloseButton();
  int preferredHeight(int width) const;
  const QImage& glass();

  Params m_params;
  QWidget* m_header = nullptr;
  TextView* m_title = nullptr;
  TextView* m_subtitle = nullptr;
  QWidget* m_closeButton = nullptr;
  QWidget* m_body = nullptr;
  QScrollArea* m_scroll = nullptr;
  QWidget* m_footer = nullptr;
  QImage m_glass;
  QRect m_glassGeometry;
  qint64 m_glassBackdropKey = 0;
};

// Shows `child` as a modal dialog over a blurred, dimmed backdrop.
// dismissible: when not given, the AppDialog's own flag, or true for any
// other view. Ownership of child passes to the dialog route.
DialogTask<QVariant> showAppDialogRaw(QWidget* context, QWidget* child,
                                      std::optional<bool> dismissible = std::nullopt);

template <typename T = QVariant>
DialogTask<std::optional<T>> showAppDialog(QWidget* context, QWidget* child,
                                           std::optional<bool> dismissible = std::nullopt) {
  DialogTask<QVariant> shown = showAppDialogRaw(context, child, dismissible);
  const QVariant result = co_await shown;
  if (!result.isValid()) co_return std::nullopt;
  if constexpr (std::is_same_v<T, QVariant>) {
    co_return result;
  } else {
    if (!result.canConvert<T>()) co_return std::nullopt;
    co_return result.value<T>();
  }
}

// Closes the dialog (or sheet, or drawer) that holds `from`, with a value.
bool closeAppDialog(const QWidget* from, const QVariant& result = QVariant());
