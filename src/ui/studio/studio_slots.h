#pragma once

// Where views that other work builds plug into Creator Studio: the lesson
// posting dialog, the lesson card of an open collection, and the dialog of
// the Studio menu's "Subscribers" entry. Until they exist the posting dialog
// answers false and shows nothing, a stand-in card shows the lesson's
// picture and title and opens it on a tap, and the entry does nothing. The
// application's wiring (or a test) replaces a slot; reset() brings the
// defaults back.

#include "core/base/dialog_task.h"
#include "core/library/teacher_folder.h"
#include "core/library/video.h"

#include <QCoroTask>
#include <QList>
#include <QString>
#include <QWidget>

#include <functional>
#include <optional>

class TeacherDashboardViewModel;

// What a lesson card gets: the lesson and its four actions.
struct StudioLessonCardArgs {
  Video video;
  std::function<void()> onOpen;
  std::function<void()> onEdit;
  std::function<void()> onCut;
  std::function<void()> onDelete;
};

struct StudioSlots {
  // The posting dialog over `context`: true once a lesson was posted.
  std::function<DialogTask<bool>(QWidget* context, QList<TeacherFolder> collections,
                                 std::optional<QString> collectionId)>
      showCreatePostDialog;
  std::function<QWidget*(StudioLessonCardArgs args)> lessonCard;
  // "Subscribers": the dialog over the dashboard's pending requests.
  std::function<void(QWidget* context, TeacherDashboardViewModel* viewModel)> showSubscribersDialog;

  static StudioSlots& instance();
  static void reset();
};

// The stand-in lesson card: the thumbnail (a dark ground without one) and
// the title; a tap opens the lesson.
class StudioLessonStandIn final : public QWidget {
  Q_OBJECT

 public:
  explicit StudioLessonStandIn(StudioLessonCardArgs args, QWidget* parent = nullptr);

  const Video& video() const { return m_args.video; }

 protected:
  void paintEvent(QPaintEvent* event) override;
  void resizeEvent(QResizeEvent* event) override;
  void mousePressEvent(QMouseEvent* event) override;
  void mouseReleaseEvent(QMouseEvent* event) override;

 private:
  StudioLessonCardArgs m_args;
  QWidget* m_image = nullptr;
  QWidget* m_title;
  bool m_pressed = false;
};
