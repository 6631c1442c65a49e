#pragma once

// The card of one library folder: its thumbnail (or a dark gradient with a
// large folder icon), its title and counts over a darkening gradient, and
// the options menu in the top-right corner. A tap opens the folder.

#include "core/library/teacher_folder.h"

#include <QWidget>

#include <functional>

class IconButton;
class QMenu;
class TextView;

class FolderCard final : public QWidget {
  Q_OBJECT
  Q_DISABLE_COPY_MOVE(FolderCard)

 public:
  // Thumbnails are decoded at this width whatever the size of the card.
  static constexpr int kThumbnailDecodeWidth = 400;

  // The folder screen draws its subfolder cards with a stacked-folders
  // placeholder of 56 pixels, a 15-pixel title and 12-pixel counts.
  enum class Style { library, folderScreen };

  struct Params {
    TeacherFolder folder;
    int videoCount = 0;
    int subfolderCount = 0;
    std::function<void()> onOpen;
    // The menu's choice: "edit", "cut", "subfolder", "add_video" or "delete".
    std::function<void(const QString& value)> onMenu;
    Style style = Style::library;
  };

  explicit FolderCard(Params params, QWidget* parent = nullptr);

  const TeacherFolder& folder() const { return m_params.folder; }
  int videoCount() const { return m_params.videoCount; }
  int subfolderCount() const { return m_params.subfolderCount; }
  // The address the thumbnail loads from; empty without one. A relative
  // address is appended to the server base URL as it stands.
  QString thumbnailUrl() const;
  // The thumbnail view, or nullptr without a thumbnail.
  QWidget* thumbnailView() const { return m_thumbnail; }
  // Whether the picture is there (else the gradient and icon show).
  bool showsThumbnail() const;
  IconButton* menuButton() const { return m_menuButton; }
  TextView* titleView() const { return m_title; }
  // The menu the button opens (for tests and screenshots); shown by the button.
  QMenu* buildMenu();
  void choose(const QString& value);
  // The menu's entries: label and value, in order.
  static QList<QPair<QString, QString>> menuEntries();

 protected:
  void paintEvent(QPaintEvent* event) override;
  void resizeEvent(QResizeEvent* event) override;
  void mouseReleaseEvent(QMouseEvent* event) override;
  void mousePressEvent(QMouseEvent* event) override;

 private:
  void openMenu();

  Params m_params;
  QWidget* m_thumbnail = nullptr;
  QWidget* m_overlay;
  QWidget* m_menuDisc;
  IconButton* m_menuButton;
  TextView* m_title;
  bool m_pressed = false;
};

// The vocabulary panel's view when there are no videos.
class NoVideosMessage final : public QWidget {
  Q_OBJECT

 public:
  explicit NoVideosMessage(QWidget* parent = nullptr);
  NoVideosMessage(QString text, QWidget* parent = nullptr);

  const QString& text() const { return m_text; }

 protected:
  void paintEvent(QPaintEvent* event) override;

 private:
  QString m_text = QStringLiteral("No videos available");
};
