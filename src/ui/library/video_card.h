#pragma once

// The cards of the folder screen's videos: the thumbnail (or VideoFallback),
// a central play badge, the duration badge, the options menu and the title
// over a darkening gradient. A click opens the video.

#include "core/library/video.h"

#include <QWidget>

#include <functional>

class IconButton;
class NetworkImage;
class QMenu;
class TextView;

// The picture of a video without a thumbnail, or whose thumbnail failed.
class VideoFallback final : public QWidget {
  Q_OBJECT

 public:
  explicit VideoFallback(QWidget* parent = nullptr);

 protected:
  void paintEvent(QPaintEvent* event) override;
};

class VideoCard final : public QWidget {
  Q_OBJECT
  Q_DISABLE_COPY_MOVE(VideoCard)

 public:
  static constexpr int kPlayBadgeRadius = 20;
  static constexpr int kPlayIconSize = 26;
  static constexpr int kBadgeInset = 10;
  static constexpr int kMenuInset = 6;

  struct Params {
    Video video;
    std::function<void()> onOpen;
    // The menu's choice: "edit", "cut" or "delete".
    std::function<void(const QString& value)> onMenu;
  };

  explicit VideoCard(Params params, QWidget* parent = nullptr);

  const Video& video() const { return m_params.video; }
  // Whole minutes, ":" and two-digit seconds; the fraction is dropped and
  // there is no hour field (4500 seconds: "75:00").
  static QString _formatDuration(double seconds);
  // The duration badge's text; empty when the card has none.
  QString durationText() const;
  QString titleText() const;
  // The thumbnail view, or nullptr when the card shows VideoFallback only.
  NetworkImage* thumbnailView() const { return m_image; }
  QWidget* durationBadge() const { return m_duration; }
  IconButton* menuButton() const { return m_menuButton; }
  TextView* titleView() const { return m_title; }
  QMenu* buildMenu();
  void choose(const QString& value);
  static QList<QPair<QString, QString>> menuEntries();

 protected:
  void resizeEvent(QResizeEvent* event) override;
  void mousePressEvent(QMouseEvent* event) override;
  void mouseReleaseEvent(QMouseEvent* event) override;

 private:
  Params m_params;
  NetworkImage* m_image = nullptr;
  QWidget* m_fallback = nullptr;
  QWidget* m_play;
  QWidget* m_duration = nullptr;
  QWidget* m_overlay;
  TextView* m_title;
  QWidget* m_menuDisc;
  IconButton* m_menuButton;
  bool m_pressed = false;
};

// The options menu of the folder screen's and Creator Studio's cards: outlined icons, "Delete" in
// the theme's destructive red. Entries are (label, value).
QMenu* buildCardMenu(QWidget* parent, const QList<QPair<QString, QString>>& entries,
                     std::function<void(const QString& value)> onChoose);
