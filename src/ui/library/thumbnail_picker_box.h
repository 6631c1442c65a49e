#pragma once

// The thumbnail preview of the media forms: the picked file, else the stored
// thumbnail, else a placeholder; a tap opens the caller's image picker and a
// red button removes the picked image. It holds no state of its own: the
// caller sets what it shows.

#include "ui/kit/hover_click_widget.h"

#include <QString>

#include <functional>
#include <optional>

class DecoratedBox;
class IconButton;
class NetworkImage;
class ProgressRing;

// The grey image icon above "No Image".
class ImagePlaceholder : public QWidget {
  Q_OBJECT

 public:
  explicit ImagePlaceholder(QWidget* parent = nullptr);
};

class ThumbnailPickerBox : public HoverClickWidget {
  Q_OBJECT

 public:
  struct Params {
    std::optional<QString> thumbnailFile;  // a local image file
    std::optional<QString> thumbnailUrl;   // the stored thumbnail
    bool processing = false;
    std::function<void()> onPick;
    std::function<void()> onRemove;
  };

  explicit ThumbnailPickerBox(Params params, QWidget* parent = nullptr);

  // Shows another file, address or processing state; the callbacks stay.
  void setThumbnail(std::optional<QString> file, std::optional<QString> url, bool processing);
  const Params& params() const { return m_params; }

  // The address the stored thumbnail loads from: one that does not begin
  // with "http" is appended to the server base URL as it stands.
  QString resolvedUrl() const;
  // A file is given or the address is not empty.
  bool hasImage() const;

  NetworkImage* imageView() const { return m_image; }
  ProgressRing* spinner() const { return m_spinner; }
  IconButton* removeButton() const { return m_remove; }

 protected:
  void paintEvent(QPaintEvent* event) override;
  void resizeEvent(QResizeEvent* event) override;

 private:
  void refresh();
  void onClicked();

  Params m_params;
  NetworkImage* m_image;
  ProgressRing* m_spinner;
  DecoratedBox* m_removeDisc;
  IconButton* m_remove;
};
