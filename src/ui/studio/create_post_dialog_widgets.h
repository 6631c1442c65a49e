#pragma once

// The file column's pieces of the lesson posting dialog: the tappable file
// tile, and the thumbnail section with its preview and buttons. They hold
// no state of their own: the dialog sets what they show.

#include "ui/kit/hover_click_widget.h"

#include <QString>
#include <QWidget>

#include <optional>

class IconButton;
class IconView;
class NetworkImage;
class ProgressRing;
class StyledButton;
class TextView;

// The icon in a tinted square, the title line (one line, cut with an
// ellipsis) over the grey subtitle line, and a chevron. A tap emits clicked.
class PostFileTile final : public HoverClickWidget {
  Q_OBJECT

 public:
  PostFileTile(const QString& icon, const QString& title, const QString& subtitle, QWidget* parent = nullptr);

  void setTitle(const QString& title);
  TextView* titleView() const { return m_title; }
  TextView* subtitleView() const { return m_subtitle; }

  QSize sizeHint() const override;
  QSize minimumSizeHint() const override;

 protected:
  void paintEvent(QPaintEvent* event) override;
  void resizeEvent(QResizeEvent* event) override;
  void changeEvent(QEvent* event) override;

 private:
  IconView* m_icon;
  TextView* m_title;
  TextView* m_subtitle;
  IconView* m_chevron;
};

// The 132 by 132 preview (a progress indicator while a frame is prepared,
// else the thumbnail, else an image icon over "Auto frame"), beside it
// "Auto (first frame)", "Choose image" and, while a thumbnail is set, the
// remove button; under them the grey hint.
class PostThumbnailSection final : public QWidget {
  Q_OBJECT

 public:
  explicit PostThumbnailSection(QWidget* parent = nullptr);

  struct State {
    std::optional<QString> thumbnailFile;
    bool preparing = false;
    bool canAuto = false;
    bool locked = false;  // uploading: every control is disabled
  };
  void setState(const State& state);

  QWidget* preview() const { return m_preview; }
  NetworkImage* imageView() const { return m_image; }
  ProgressRing* spinner() const { return m_spinner; }
  QWidget* placeholder() const { return m_placeholder; }
  StyledButton* autoButton() const { return m_auto; }
  StyledButton* chooseButton() const { return m_choose; }
  IconButton* removeButton() const { return m_remove; }

 Q_SIGNALS:
  void autoRequested();
  void chooseRequested();
  void removeRequested();

 private:
  QWidget* m_preview;
  NetworkImage* m_image;
  ProgressRing* m_spinner;
  QWidget* m_placeholder;
  StyledButton* m_auto;
  StyledButton* m_choose;
  IconButton* m_remove;
};
