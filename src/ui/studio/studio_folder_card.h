#pragma once

// The card of one collection in Creator Studio: its picture filling the
// card (FolderGradient without one or when it fails), the counts badge at
// the top left, the options menu at the top right, and at the bottom over a
// darkening gradient the title, the visibility symbol and the state
// ("Published" or "Draft"). A tap opens the collection; while it is the cut
// item the card is drawn at 40 %.

#include "core/library/teacher_folder.h"

#include <QList>
#include <QPair>
#include <QString>
#include <QWidget>

#include <functional>
#include <optional>

class IconButton;
class QGraphicsOpacityEffect;
class QMenu;
class TextView;

class StudioFolderCard final : public QWidget {
  Q_OBJECT
  Q_DISABLE_COPY_MOVE(StudioFolderCard)

 public:
  static constexpr qreal kCutOpacity = 0.4;

  struct Params {
    TeacherFolder folder;
    // None: not known (not read yet, or its read failed); shown as a dash.
    std::optional<int> videoCount;
    std::optional<int> subfolderCount;
    std::function<void()> onOpen;
    // "edit", "cut", "subfolder", "post", "publish" or "delete".
    std::function<void(const QString& value)> onMenu;
  };

  explicit StudioFolderCard(Params params, QWidget* parent = nullptr);

  const TeacherFolder& folder() const { return m_params.folder; }
  std::optional<int> videoCount() const { return m_params.videoCount; }
  std::optional<int> subfolderCount() const { return m_params.subfolderCount; }
  void setCounts(std::optional<int> videoCount, std::optional<int> subfolderCount);
  // The badge's two numbers as shown, subcollections first ("1 3", "– –").
  QString countsText() const;
  void setCut(bool cut);
  bool isCut() const;
  // The picture's address; empty without one.
  QString thumbnailUrl() const;
  bool showsThumbnail() const;
  IconButton* menuButton() const { return m_menuButton; }
  TextView* titleView() const { return m_title; }
  TextView* stateView() const { return m_state; }
  // The menu's entries (label, value) for this collection, in order.
  QList<QPair<QString, QString>> menuEntries() const;
  QMenu* buildMenu();
  void choose(const QString& value);

 protected:
  void paintEvent(QPaintEvent* event) override;
  void resizeEvent(QResizeEvent* event) override;
  void mousePressEvent(QMouseEvent* event) override;
  void mouseReleaseEvent(QMouseEvent* event) override;

 private:
  void openMenu();

  Params m_params;
  QWidget* m_thumbnail = nullptr;
  QWidget* m_shade;
  QWidget* m_badge;
  QWidget* m_menuDisc;
  IconButton* m_menuButton;
  TextView* m_title;
  QWidget* m_visibility;
  TextView* m_state;
  QGraphicsOpacityEffect* m_opacity;
  bool m_pressed = false;
};
