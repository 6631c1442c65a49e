#pragma once

// The private views of a teacher's profile: the header panel (avatar, the
// texts with the counts and the contact chips, the membership button), one
// contact chip, and the card of one collection.

#include "core/community/teacher_profile.h"
#include "core/library/teacher_folder.h"
#include "ui/community/teacher_profile_view_model.h"
#include "ui/kit/hover_click_widget.h"

#include <QList>
#include <QWidget>

#include <functional>

class NetworkImage;
class TeacherAvatar;
class TextView;

// A chip of the header: the link's icon and label; a press opens the link.
class ContactChip final : public HoverClickWidget {
  Q_OBJECT

 public:
  explicit ContactChip(ContactLink link, QWidget* parent = nullptr);
  const ContactLink& link() const { return m_link; }
  QSize sizeHint() const override;

 protected:
  void paintEvent(QPaintEvent* event) override;

 private:
  ContactLink m_link;
};

// `_profileHeader`: on a diagonal gradient, the avatar, a column of texts at
// most 620 wide and the membership button, side by side and wrapping onto
// further lines when the width runs out.
class ProfileHeaderPanel final : public QWidget {
  Q_OBJECT

 public:
  static constexpr int kAvatarSize = 96;
  static constexpr int kInitialSize = 34;
  static constexpr int kColumnMaxWidth = 620;
  static constexpr int kSpacing = 24;
  static constexpr int kRunSpacing = 20;
  static constexpr int kPadding = 28;
  static constexpr int kBusySize = 36;

  struct Actions {
    std::function<void()> onMembership;
    std::function<void(const QUrl&)> onLink;
  };

  ProfileHeaderPanel(const TeacherProfile& profile, Actions actions, QWidget* parent = nullptr);

  // Shows the button, or the progress indicator, for the state.
  void setMembershipButton(TeacherProfileViewModel::MembershipButton state);
  TeacherProfileViewModel::MembershipButton membershipButton() const { return m_state; }
  // The button shown, or nullptr while busy.
  QWidget* membershipView() const { return m_membershipView; }
  TeacherAvatar* avatar() const { return m_avatar; }
  QWidget* textColumn() const { return m_column; }
  QList<ContactChip*> chips() const { return m_chips; }

 protected:
  void paintEvent(QPaintEvent* event) override;

 private:
  QWidget* buildColumn(const TeacherProfile& profile);

  Actions m_actions;
  TeacherAvatar* m_avatar = nullptr;
  QWidget* m_column = nullptr;
  QWidget* m_membershipSlot = nullptr;
  QWidget* m_membershipView = nullptr;
  QList<ContactChip*> m_chips;
  TeacherProfileViewModel::MembershipButton m_state = TeacherProfileViewModel::MembershipButton::request;
  bool m_hasButton = false;
};

// `_collectionCard`: the picture (or the placeholder with a book) over the
// one-line title and "Members only" or "Free sample"; a locked collection is
// veiled with a lock. One tap target.
class ProfileCollectionCard final : public HoverClickWidget {
  Q_OBJECT

 public:
  static constexpr int kTextBlockHeight = 62;
  static constexpr int kPlaceholderIcon = 54;

  explicit ProfileCollectionCard(const TeacherFolder& collection, QWidget* parent = nullptr);
  NetworkImage* image() const { return m_image; }
  bool isLocked() const { return m_locked; }
  QString statusText() const;

 protected:
  void paintEvent(QPaintEvent* event) override;
  void resizeEvent(QResizeEvent* event) override;

 private:
  bool m_locked;
  NetworkImage* m_image;
  QWidget* m_veil = nullptr;
  TextView* m_title;
  TextView* m_status;
};
