#pragma once

// The small views of the admin console: the section title, the error panel
// of a failed load, the moderation card, the card of a teacher application,
// the card of an account with its role chip, and the measures that give a
// card's height before it is built.

#include "core/admin/admin_user_quota.h"
#include "core/community/teacher_application.h"
#include "ui/kit/decorated_box.h"
#include "ui/theme/text_styles.h"

#include <QStringList>
#include <QWidget>

class QMenu;
class StyledButton;
class TextView;

// Registers the console's icons (their own resource file). Cheap after the first call.
void ensureAdminIcons();

// Heights of text in a style, measured without building a view per item.
class TextMeasure final {
 public:
  explicit TextMeasure(QWidget* owner);
  // The height of `text` in `style` at `width`, cut after maxLines (0: none).
  int height(const QString& text, const TextStyle& style, int width, int maxLines);
  int lineHeight(const TextStyle& style);

 private:
  TextView* m_view;
};

class SectionTitle final : public QWidget {
  Q_OBJECT

 public:
  explicit SectionTitle(const QString& text, QWidget* parent = nullptr);
  static int heightFor(TextMeasure& measure);
};

class ErrorPanel final : public QWidget {
  Q_OBJECT

 public:
  explicit ErrorPanel(QWidget* parent = nullptr);
  // "Could not load data: " and the failure's text.
  void setFailure(const QString& failure);
  QString text() const;
  StyledButton* retryButton() const { return m_retry; }

 Q_SIGNALS:
  void retryRequested();

 private:
  TextView* m_text;
  StyledButton* m_retry;
};

// The card surface shared by the console's cards.
class AdminCard : public DecoratedBox {
  Q_OBJECT

 public:
  explicit AdminCard(QWidget* parent = nullptr);
};

class ModerationCard final : public AdminCard {
  Q_OBJECT

 public:
  ModerationCard(const QString& title, const QStringList& details, bool busy, bool hasReview,
                 QWidget* parent = nullptr);

  static int heightFor(TextMeasure& measure, const QString& title, const QStringList& details, bool hasReview,
                       int width);

  QString title() const;
  QStringList details() const;
  bool isBusy() const { return m_busy; }
  StyledButton* reviewButton() const { return m_review; }
  StyledButton* rejectButton() const { return m_reject; }
  StyledButton* approveButton() const { return m_approve; }

 Q_SIGNALS:
  void reviewClicked();
  void approveClicked();
  void rejectClicked();

 private:
  TextView* m_title;
  QList<TextView*> m_details;
  bool m_busy;
  StyledButton* m_review = nullptr;
  StyledButton* m_reject = nullptr;
  StyledButton* m_approve = nullptr;
};

class ApplicationCard final : public AdminCard {
  Q_OBJECT

 public:
  ApplicationCard(const TeacherApplication& application, bool busy, QWidget* parent = nullptr);

  // "Instagram: …" and the others, for the contacts that are not blank.
  static QStringList contactLines(const TeacherApplication& application);
  static QString subtitle(const TeacherApplication& application);
  static int heightFor(TextMeasure& measure, const TeacherApplication& application);

  StyledButton* acceptButton() const { return m_accept; }
  StyledButton* rejectButton() const { return m_reject; }

 Q_SIGNALS:
  void acceptClicked();
  void rejectClicked();

 private:
  StyledButton* m_accept;
  StyledButton* m_reject;
};

// The role of an account; a press opens the menu that changes it.
class RoleChip final : public QWidget {
  Q_OBJECT

 public:
  explicit RoleChip(const QString& role, QWidget* parent = nullptr);
  QString text() const { return m_text; }
  QString iconName() const { return m_icon; }
  // The menu of the last press (or of openMenu), for tests.
  QMenu* menu() const { return m_menu; }
  void openMenu();

  QSize sizeHint() const override;

 Q_SIGNALS:
  void roleChosen(const QString& role);

 protected:
  void paintEvent(QPaintEvent* event) override;
  void mouseReleaseEvent(QMouseEvent* event) override;

 private:
  QString m_text;
  QString m_icon;
  QMenu* m_menu = nullptr;
};

class UserCard final : public AdminCard {
  Q_OBJECT

 public:
  explicit UserCard(const AdminUserQuota& account, QWidget* parent = nullptr);

  // "AI: 10 input, 20 output, 30 total (2 requests)".
  static QString aiLine(const AdminAiUsage& usage);
  // "1.00 GiB used of 5.00 GiB (20.0%)".
  static QString quotaLine(const StorageQuota& quota);
  static int heightFor(TextMeasure& measure);

  QStringList lines() const;
  RoleChip* roleChip() const { return m_chip; }
  StyledButton* editQuotaButton() const { return m_editQuota; }

 Q_SIGNALS:
  void roleChosen(const QString& role);
  void editQuotaClicked();

 private:
  QList<TextView*> m_lines;
  RoleChip* m_chip = nullptr;
  StyledButton* m_editQuota;
};
