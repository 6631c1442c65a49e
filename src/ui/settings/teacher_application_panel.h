#pragma once

// The page "Become a teacher" of the settings screen: where the learner's
// application to teach stands, and the form of contact channels that sends
// or updates it; a teacher or an administrator sees the approved card and
// the way into Creator Studio. Follows every change of the signed-in user.
// A view over TeacherApplicationPanelModel.

#include "core/auth/user.h"

#include <QWidget>

#include <array>

class AppTextField;
class IconView;
class QScrollArea;
class QStackedWidget;
class QVBoxLayout;
class StyledButton;
class TeacherApplicationPanelModel;
class TextView;

// The card of the application's state: its icon (34) in the state's colour
// beside the title over the grey text.
class StatusCard final : public QWidget {
  Q_OBJECT

 public:
  static constexpr int kIconSize = 34;

  explicit StatusCard(const User& user, QWidget* parent = nullptr);
  QString state() const { return m_state; }
  QString title() const;
  QString text() const;
  IconView* icon() const { return m_icon; }

 protected:
  void paintEvent(QPaintEvent* event) override;

 private:
  QString m_state;
  IconView* m_icon;
  TextView* m_title;
  TextView* m_text;
};

class TeacherApplicationPanel final : public QWidget {
  Q_OBJECT
  Q_DISABLE_COPY_MOVE(TeacherApplicationPanel)

 public:
  static constexpr int kMaxWidth = 720;
  static constexpr int kMargin = 24;

  explicit TeacherApplicationPanel(QWidget* parent = nullptr);
  ~TeacherApplicationPanel() override;

  TeacherApplicationPanelModel* model() const { return m_model; }
  // Shown while nobody is signed in.
  bool isWaiting() const;
  StatusCard* statusCard() const { return m_card; }
  StyledButton* studioButton() const { return m_studio; }
  QWidget* form() const { return m_form; }
  TextView* heading() const { return m_heading; }
  AppTextField* field(int index) const { return m_fields.at(std::size_t(index)); }
  StyledButton* submitButton() const { return m_submit; }

 private:
  QWidget* buildContent();
  QWidget* buildForm();
  void rebuild();
  void fillFields();
  void scheduleRefresh();
  void submit();

  TeacherApplicationPanelModel* m_model;
  QStackedWidget* m_stack = nullptr;
  QWidget* m_spinner = nullptr;
  QScrollArea* m_scroll = nullptr;
  QVBoxLayout* m_cardSlot = nullptr;
  StatusCard* m_card = nullptr;
  StyledButton* m_studio = nullptr;
  QWidget* m_form = nullptr;
  TextView* m_heading = nullptr;
  std::array<AppTextField*, 4> m_fields{};
  StyledButton* m_submit = nullptr;
};
