#pragma once

// The block of a thumbnail, a title and a description that every dialog
// creating or editing a folder, a collection or a video shows. At 480 wide
// or more it is a row (a 200 by 200 box beside the fields); narrower, a
// column (a 160 by 160 box above the fields). The text controllers stay the
// caller's; the thumbnail state is set by the caller as it changes.

#include <QString>
#include <QWidget>

#include <functional>
#include <optional>

class QScrollBar;
class TextBar;
class TextController;
class ThumbnailPickerBox;

class MediaFormFields : public QWidget {
  Q_OBJECT

 public:
  struct Params {
    TextController* titleController = nullptr;
    TextController* descriptionController = nullptr;
    QString titleHint;
    QString descriptionHint;
    int titleMaxLength = 30;  // 30 in the folder and video dialogs, 100 for collections
    int descriptionMaxLength = 1000;
    double blockHeight = 200;
    std::optional<QString> thumbnailFile;
    std::optional<QString> thumbnailUrl;
    bool processing = false;
    std::function<void()> onPick;
    std::function<void()> onRemove;
  };

  static constexpr int kWideFrom = 480;

  explicit MediaFormFields(Params params, QWidget* parent = nullptr);

  void setThumbnail(std::optional<QString> file, std::optional<QString> url, bool processing);

  bool isWide() const { return m_wide; }
  ThumbnailPickerBox* thumbnailBox() const { return m_box; }
  TextBar* titleBar() const { return m_title; }
  TextBar* descriptionBar() const { return m_description; }
  // The description's scroll bar, always shown beside its text.
  QScrollBar* descriptionScrollBar() const;

  bool hasHeightForWidth() const override { return true; }
  int heightForWidth(int width) const override;
  QSize sizeHint() const override;
  QSize minimumSizeHint() const override;

 protected:
  void resizeEvent(QResizeEvent* event) override;

 private:
  void place();

  Params m_params;
  ThumbnailPickerBox* m_box;
  QWidget* m_fields;
  TextBar* m_title;
  TextBar* m_description;
  bool m_wide = true;
};
