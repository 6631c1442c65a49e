#pragma once

// The card of one lesson in an open collection of Creator Studio: its
// picture filling the card (VideoPlaceholder without one or when it fails),
// a play badge in the middle that is no control of its own, the duration at
// the top left, the options menu at the top right, and at the bottom over a
// darkening gradient the title and the first three tags. A tap anywhere but
// on the menu opens the lesson. The collection view dims the cut lesson.

#include "core/library/video.h"
#include "ui/studio/studio_slots.h"

#include <QList>
#include <QPair>
#include <QString>
#include <QStringList>
#include <QWidget>

#include <optional>

class IconButton;
class NetworkImage;
class QMenu;
class TextView;

// A film symbol on a dark gradient: a lesson without a picture.
class VideoPlaceholder final : public QWidget {
  Q_OBJECT

 public:
  explicit VideoPlaceholder(QWidget* parent = nullptr);

 protected:
  void paintEvent(QPaintEvent* event) override;
};

class StudioVideoCard final : public QWidget {
  Q_OBJECT
  Q_DISABLE_COPY_MOVE(StudioVideoCard)

 public:
  static constexpr int kShownTags = 3;

  explicit StudioVideoCard(StudioLessonCardArgs args, QWidget* parent = nullptr);

  const Video& video() const { return m_args.video; }
  // Minutes ":" seconds of the duration taken to the nearest second (halves
  // up), each at least two digits; none without a duration above 0.
  static std::optional<QString> _durationLabel(const Video& video);
  // The title, or "Untitled lesson".
  static QString titleOf(const Video& video);
  static QList<QPair<QString, QString>> menuEntries();

  // "#tag" for each tag shown.
  QStringList chipTexts() const;
  // nullptr when the lesson has no picture.
  NetworkImage* thumbnailView() const { return m_image; }
  // Whether the placeholder is what the card shows now.
  bool showsPlaceholder() const;
  // nullptr without a duration.
  QWidget* durationBadge() const { return m_duration; }
  QString durationText() const;
  IconButton* menuButton() const { return m_menuButton; }
  TextView* titleView() const { return m_title; }
  QMenu* buildMenu();
  // Runs the action of a menu value: "edit", "cut" or "delete".
  void choose(const QString& value);

 protected:
  void resizeEvent(QResizeEvent* event) override;
  void mousePressEvent(QMouseEvent* event) override;
  void mouseReleaseEvent(QMouseEvent* event) override;

 private:
  StudioLessonCardArgs m_args;
  NetworkImage* m_image = nullptr;
  QWidget* m_placeholder = nullptr;
  QWidget* m_play;
  QWidget* m_duration = nullptr;
  QWidget* m_shade;
  TextView* m_title;
  QWidget* m_chips = nullptr;
  QWidget* m_menuDisc;
  IconButton* m_menuButton;
  bool m_pressed = false;
};
