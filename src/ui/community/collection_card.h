#pragma once

// One cell of Discover: a published collection as a picture card (the
// picture filling it, else a placeholder with a folder icon), a badge at the
// top right that tells whether it is locked for this learner, and, over a
// gradient, its title, its teacher and its number of lessons. The whole
// card is one tap target.

#include "core/library/teacher_folder.h"
#include "ui/kit/hover_click_widget.h"

class NetworkImage;

// A ground of the collection placeholder colour with one icon in its middle.
class IconPlaceholder final : public QWidget {
  Q_OBJECT

 public:
  IconPlaceholder(QString icon, int iconSize, QWidget* parent = nullptr);
  QString iconName() const { return m_icon; }

 protected:
  void paintEvent(QPaintEvent* event) override;

 private:
  QString m_icon;
  int m_iconSize;
};

class CollectionCard final : public HoverClickWidget {
  Q_OBJECT
  Q_DISABLE_COPY_MOVE(CollectionCard)

 public:
  static constexpr int kBadgeSize = 30;
  static constexpr int kBadgeInset = 10;

  explicit CollectionCard(TeacherFolder collection, QWidget* parent = nullptr);

  const TeacherFolder& collection() const { return m_collection; }
  NetworkImage* image() const { return m_image; }
  QString badgeIcon() const;
  QString teacherLabel() const;
  QString countText() const;

 protected:
  void paintEvent(QPaintEvent* event) override;
  void resizeEvent(QResizeEvent* event) override;

 private:
  TeacherFolder m_collection;
  NetworkImage* m_image;
  QWidget* m_overlay;
};
