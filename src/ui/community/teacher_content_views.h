#pragma once

// The private views of a teacher's collections: the collection card of the
// list, the teacher header, the locked notice, the rows of sub-collections
// and lessons, and the page of one collection (its top block and its lesson
// rows, the rows built only as they come into view).

#include "core/community/teacher_profile.h"
#include "core/library/teacher_folder.h"
#include "core/library/video.h"
#include "ui/kit/hover_click_widget.h"

#include <QList>
#include <QScrollArea>

#include <functional>

class NetworkImage;
class TextView;

// `_folderCard`: the picture over the title; without a picture address a
// placeholder with an open folder, and a picture that fails leaves the area
// empty.
class TeacherFolderCard final : public HoverClickWidget {
  Q_OBJECT

 public:
  static constexpr int kTitleHeight = 44;
  explicit TeacherFolderCard(const TeacherFolder& collection, QWidget* parent = nullptr);
  NetworkImage* image() const { return m_image; }

 protected:
  void paintEvent(QPaintEvent* event) override;
  void resizeEvent(QResizeEvent* event) override;

 private:
  NetworkImage* m_image;
  TextView* m_title;
};

// The round avatar: the picture at the address as given, else (and when it
// fails) the initial on the accent colour.
class TeacherAvatar final : public QWidget {
  Q_OBJECT

 public:
  TeacherAvatar(const TeacherProfile& profile, int size, QWidget* parent = nullptr);
  QString initial() const { return m_initial; }
  // The initial's pixel size; 0 keeps the title size.
  void setInitialPixelSize(int size) {
    m_initialSize = size;
    update();
  }
  NetworkImage* image() const { return m_image; }

 protected:
  void paintEvent(QPaintEvent* event) override;

 private:
  QString m_initial;
  int m_initialSize = 0;
  NetworkImage* m_image;
};

// `_teacherHeader`: the avatar, the name with the verified mark, "@username ·
// View teacher profile" and a chevron; one tap target.
class TeacherHeader final : public HoverClickWidget {
  Q_OBJECT

 public:
  explicit TeacherHeader(const TeacherProfile& profile, QWidget* parent = nullptr);
  TeacherAvatar* avatar() const { return m_avatar; }

 protected:
  void paintEvent(QPaintEvent* event) override;

 private:
  TeacherAvatar* m_avatar;
};

// A card row: an icon or a leading view, a title, an optional second line
// and a chevron; one tap target.
class ContentRow final : public HoverClickWidget {
  Q_OBJECT

 public:
  ContentRow(QWidget* leading, const QString& title, const std::optional<QString>& subtitle,
             QWidget* parent = nullptr);
  QString title() const;

 protected:
  void paintEvent(QPaintEvent* event) override;
};

// What the page of one collection shows above its lesson rows.
struct FolderContentParts {
  std::optional<TeacherProfile> profile;
  std::optional<QString> description;
  bool locked = false;
  bool requestPending = false;
  QList<TeacherFolder> subfolders;
  int lessonCount = 0;
  std::function<void()> onProfile;
  std::function<void()> onRequestMembership;
  std::function<void(const TeacherFolder&)> onSubfolder;
};

// The list of one collection: the top block (header, description, notice or
// sub-collections and the "Lessons" heading) and then one row per lesson,
// each made when its place comes within a screenful of the view.
class FolderContentList final : public QScrollArea {
  Q_OBJECT

 public:
  static constexpr int kPadding = 20;
  static constexpr int kRowHeight = 96;
  static constexpr int kRowGap = 8;

  using RowBuilder = std::function<QWidget*(int index)>;
  FolderContentList(const FolderContentParts& parts, RowBuilder rows, QWidget* parent = nullptr);

  void setBottomInset(int inset);
  QWidget* topBlock() const { return m_top; }
  int rowCount() const { return m_rowCount; }
  QWidget* rowAt(int index) const;
  int builtRowCount() const;

 protected:
  void resizeEvent(QResizeEvent* event) override;

 private:
  QWidget* buildTop(const FolderContentParts& parts);
  void relayout();
  void buildVisible();

  QWidget* m_content;
  QWidget* m_top = nullptr;
  RowBuilder m_rows;
  int m_rowCount = 0;
  int m_bottomInset = 0;
  QList<QWidget*> m_built;
};

// The lesson row's leading view: a 9 by 16 placeholder with a play icon.
QWidget* lessonPlaceholder();
