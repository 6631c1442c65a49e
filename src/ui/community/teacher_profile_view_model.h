#pragma once

// The state and the operations of a teacher's profile, without widgets: the
// profile and the teacher's collections read side by side, the learner's
// membership (request, withdraw, end) with a reload of the whole page after
// each, and the teacher's contact links. Navigation goes out as a location
// to push, notices as a text; a link opens through the platform's launcher.

#include "core/base/async.h"
#include "core/community/subscription_service.h"
#include "core/community/teacher_profile.h"
#include "core/library/teacher_folder.h"
#include "core/library/teacher_folder_service.h"

#include <QCoroTask>
#include <QList>
#include <QObject>
#include <QString>
#include <QUrl>

#include <optional>

// One chip of the profile header: a label, its icon and the link it opens.
struct ContactLink {
  QString label;
  QString icon;
  QUrl url;

  bool operator==(const ContactLink&) const = default;
};

class TeacherProfileViewModel final : public QObject {
  Q_OBJECT
  Q_DISABLE_COPY_MOVE(TeacherProfileViewModel)

 public:
  // What stands in the membership button's place, first match wins.
  enum class MembershipButton { busy, member, pending, request };

  static constexpr const char* kInstagramPrefix = "https://www.instagram.com/";
  static constexpr const char* kTelegramPrefix = "https://t.me/";
  static constexpr const char* kWhatsAppPrefix = "https://wa.me/";
  // A longer link is no one's profile address: no chip.
  static constexpr int kMaxLinkLength = 2048;

  explicit TeacherProfileViewModel(QString teacherId, QObject* parent = nullptr);
  ~TeacherProfileViewModel() override;

  const QString& teacherId() const { return m_teacherId; }
  const std::optional<TeacherProfile>& profile() const { return m_profile; }
  const QList<TeacherFolder>& collections() const { return m_collections; }
  // The collections without a parent, in the service's order.
  const QList<TeacherFolder>& listedCollections() const { return m_listed; }
  const std::optional<QString>& loadFailure() const { return m_loadFailure; }
  bool isLoading() const { return m_loading; }
  bool isBusy() const { return m_busy; }
  // Grows with every load that brought new collections.
  int collectionsVersion() const { return m_collectionsVersion; }

  void load();
  QCoro::Task<void> _load();
  void requestMembership();
  QCoro::Task<void> _requestMembership();
  void cancelMembership();
  QCoro::Task<void> _cancelMembership();

  // "loading", "failed" or "page", first match wins.
  QString bodyState() const;
  // The profile's display name, else (no profile, or neither name nor
  // username) "Teacher profile".
  QString title() const;
  // "<n> available", n the listed collections.
  QString availableText() const;
  MembershipButton _membershipButton() const;
  // What the membership button does when pressed.
  void pressMembershipButton();
  // A locked collection asks for membership; any other opens.
  void openCollection(const TeacherFolder& collection);
  void openLink(const QUrl& url) const;

  static QList<ContactLink> _contactLinks(const TeacherProfile& profile);
  // The link of a contact value: a URI of an allowed scheme as it stands, a
  // network address without its scheme given one, else the prefix followed
  // by the value without its first at sign. None for a value that makes no
  // link or a link of a scheme that could start another program.
  static std::optional<QUrl> socialUri(const std::optional<QString>& value, const QString& prefix);
  // The other-contacts text as a link: only a URI with an allowed scheme.
  static std::optional<QUrl> websiteUri(const std::optional<QString>& value);
  // The schemes a contact link may have: http, https, mailto, tg, whatsapp.
  static bool isAllowedLink(const QUrl& url);

 Q_SIGNALS:
  void changed();
  void navigationRequested(const QString& location);
  void noticeRequested(const QString& text);

 private:
  void setBusy(bool busy);

  QString m_teacherId;
  SubscriptionService m_subscriptions;
  TeacherFolderService m_folders;
  std::optional<TeacherProfile> m_profile;
  QList<TeacherFolder> m_collections;
  QList<TeacherFolder> m_listed;
  std::optional<QString> m_loadFailure;
  bool m_loading = true;
  bool m_busy = false;
  int m_collectionsVersion = 0;
  quint64 m_loadGeneration = 0;
  TaskScope m_tasks{QStringLiteral("TeacherProfileViewModel")};
};
