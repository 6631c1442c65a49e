#pragma once

// The card of one lesson post in the feed: the media area (a gradient, the
// thumbnail over it and a play badge) takes the height the text part
// leaves; below it the moderation mark, the title, the author line, the body
// and the action row. The whole card opens the lesson; the author line, the
// like and the save buttons do their own thing, and the comment count does
// nothing. Every text from the service is drawn as plain text.

#include "core/community/post.h"
#include "ui/kit/hover_click_widget.h"

#include <QColor>
#include <QWidget>

#include <functional>
#include <optional>

class NetworkImage;
class TextView;

// An icon at 18 in its colour, then the label in 13, dimmed, when the label
// is not empty; icon and label are one target.
class ActionButton final : public HoverClickWidget {
  Q_OBJECT

 public:
  static constexpr int kIconSize = 18;

  ActionButton(QString icon, QString label, QColor color, QWidget* parent = nullptr);

  QString iconName() const { return m_icon; }
  QString label() const { return m_label; }
  QColor color() const { return m_color; }
  QSize sizeHint() const override;

 protected:
  void paintEvent(QPaintEvent* event) override;

 private:
  QString m_icon;
  QString m_label;
  QColor m_color;
};

class PostCard final : public QWidget {
  Q_OBJECT
  Q_DISABLE_COPY_MOVE(PostCard)

 public:
  struct Params {
    Post post;
    std::function<void()> onOpen;
    std::function<void()> onAuthor;
    std::function<void()> onLike;
    std::function<void()> onSave;
  };

  explicit PostCard(Params params, QWidget* parent = nullptr);

  const Post& post() const { return m_params.post; }
  // The moderation mark's text for a status: "Changes required" for
  // "rejected", "Under review - visible only to you" for "pending", else none.
  static std::optional<QString> moderationLabel(const std::optional<QString>& status);

  QWidget* mediaArea() const { return m_media; }
  NetworkImage* thumbnailView() const { return m_image; }
  QWidget* moderationPill() const { return m_pill; }
  TextView* titleView() const { return m_title; }
  HoverClickWidget* authorLink() const { return m_author; }
  TextView* bodyView() const { return m_body; }
  ActionButton* likeButton() const { return m_like; }
  ActionButton* commentButton() const { return m_comment; }
  ActionButton* saveButton() const { return m_save; }

 protected:
  void paintEvent(QPaintEvent* event) override;
  void mousePressEvent(QMouseEvent* event) override;
  void mouseReleaseEvent(QMouseEvent* event) override;

 private:
  QWidget* buildText();

  Params m_params;
  QWidget* m_media = nullptr;
  NetworkImage* m_image = nullptr;
  QWidget* m_pill = nullptr;
  TextView* m_title = nullptr;
  HoverClickWidget* m_author = nullptr;
  TextView* m_body = nullptr;
  ActionButton* m_like = nullptr;
  ActionButton* m_comment = nullptr;
  ActionButton* m_save = nullptr;
  bool m_pressed = false;
};
