/*
 * Loads a teacher's profile and collections with coroutines, and turns membership actions and
 * contact texts into state that a page can draw. State is stored first and then announced with
 * changed(), after which a listener reads it back through the getters. Requesting or cancelling a
 * membership holds the busy flag over both the server call and the reload after it. Contact texts
 * go through socialUri or websiteUri, which both end in isAllowedLink, and openLink asks that same
 * check again before launching.
 */
#include "ui/community/teacher_profile_view_model.h"

#include "core/base/exceptions.h"
#include "core/base/json.h"
#include "core/base/logger.h"
#include "core/platform/url_launcher.h"
#include "core/routing/app_routes.h"

#include <algorithm>
#include <array>
#include <utility>

TeacherProfileViewModel::TeacherProfileViewModel(QString teacherId, QObject* parent)
    : QObject(parent), m_teacherId(std::move(teacherId)) {}

TeacherProfileViewModel::~TeacherProfileViewModel() = default;

// Runs the coroutine in the task scope without waiting for it. The membership coroutines await
// _load() themselves instead, so that their busy flag also covers the reload.
void TeacherProfileViewModel::load() { m_tasks.launch(_load(), QStringLiteral("load")); }

QCoro::Task<void> TeacherProfileViewModel::_load() {
  // A membership change can start a load while another runs: only the
  // newest one's answers are kept.
  const quint64 generation = ++m_loadGeneration;
  // The old profile and collections stay in place while the load runs and after it fails, so
  // title() can still give the teacher's name when bodyState() says loading or failed.
  m_loading = true;
  m_loadFailure.reset();
  Q_EMIT changed();
  // Both requests are under way before either answer is awaited.
  QCoro::Task<TeacherProfile> teacherRequest = m_subscriptions.getTeacher(m_teacherId);
  QCoro::Task<QList<TeacherFolder>> foldersRequest = m_folders.getTeacherFolders(m_teacherId);
  std::optional<TeacherProfile> profile;
  std::optional<QList<TeacherFolder>> folders;
  std::optional<QString> failure;
  try {
    auto teacher = m_tasks.guarded(std::move(teacherRequest));
    profile = co_await teacher;
  } catch (const std::exception& e) {
    failure = exceptionText(e);
  }
  // The folders are awaited in their own try even when the profile has failed. The first failure
  // is the one kept, so when both fail the profile's text is stored.
  try {
    auto list = m_tasks.guarded(std::move(foldersRequest));
    folders = co_await list;
  } catch (const std::exception& e) {
    if (!failure) failure = exceptionText(e);
  }
  // An overtaken load leaves the state alone, m_loading included: that flag now belongs to the
  // newer load, and clearing it here would show the page before the newer answers are in.
  if (generation != m_loadGeneration) co_return;
  if (failure) {
    m_loadFailure = failure;
  } else {
    // Reached only when neither request failed, so folders holds a value and the profile and the
    // collections are replaced together.
    m_profile = std::move(profile);
    m_collections = std::move(*folders);
    m_listed.clear();
    for (const TeacherFolder& collection : std::as_const(m_collections)) {
      if (!collection.parentFolderId) m_listed.append(collection);
    }
    ++m_collectionsVersion;
  }
  // Cleared before the signal because bodyState() tests it first; a listener reading during
  // changed() would otherwise still get "loading".
  m_loading = false;
  Q_EMIT changed();
}

void TeacherProfileViewModel::setBusy(bool busy) {
  m_busy = busy;
  Q_EMIT changed();
}

void TeacherProfileViewModel::requestMembership() {
  m_tasks.launch(_requestMembership(), QStringLiteral("request membership"));
}

QCoro::Task<void> TeacherProfileViewModel::_requestMembership() {
  setBusy(true);
  QString notice;
  try {
    auto request = m_tasks.guarded(m_subscriptions.requestSubscription(m_teacherId));
    co_await request;
    // The reload shows its own failure on the page; the request was sent.
    auto reload = _load();
    co_await reload;
    notice = QStringLiteral("Membership request sent");
  } catch (const std::exception& e) {
    notice = QStringLiteral("Could not request membership: ") + exceptionText(e);
  }
  Q_EMIT noticeRequested(notice);
  setBusy(false);
}

void TeacherProfileViewModel::cancelMembership() {
  m_tasks.launch(_cancelMembership(), QStringLiteral("cancel membership"));
}

QCoro::Task<void> TeacherProfileViewModel::_cancelMembership() {
  // Without a subscription id there is nothing to cancel. Leaving before setBusy(true) means that
  // no signal goes out and the button stays as it is.
  if (!m_profile || !m_profile->subscriptionId) co_return;
  // A copy, because another load may replace m_profile while the cancellation is awaited.
  const QString subscriptionId = *m_profile->subscriptionId;
  setBusy(true);
  try {
    auto request = m_tasks.guarded(m_subscriptions.cancelSubscription(subscriptionId));
    co_await request;
    auto reload = _load();
    co_await reload;
  } catch (const std::exception& e) {
    Q_EMIT noticeRequested(QStringLiteral("Could not update membership: ") + exceptionText(e));
  }
  setBusy(false);
}

QString TeacherProfileViewModel::bodyState() const {
  // During a reload the old profile is still set and the failure already cleared, so without this
  // test coming first the page would show outdated data.
  if (m_loading) return QStringLiteral("loading");
  if (m_loadFailure || !m_profile) return QStringLiteral("failed");
  return QStringLiteral("page");
}

QString TeacherProfileViewModel::title() const {
  const QString name = m_profile ? m_profile->displayName() : QString();
  return name.isEmpty() ? QStringLiteral("Teacher profile") : name;
}

QString TeacherProfileViewModel::availableText() const {
  return QString::number(m_listed.size()) + QStringLiteral(" available");
}

TeacherProfileViewModel::MembershipButton TeacherProfileViewModel::_membershipButton() const {
  // Tested first because the profile keeps the old membership until the reload is done; the button
  // would otherwise offer the same action again meanwhile.
  if (m_busy) return MembershipButton::busy;
  if (m_profile && m_profile->isMember()) return MembershipButton::member;
  if (m_profile && m_profile->isPending()) return MembershipButton::pending;
  return MembershipButton::request;
}

void TeacherProfileViewModel::pressMembershipButton() {
  switch (_membershipButton()) {
    case MembershipButton::busy:
      return;
    case MembershipButton::member:
    // Withdrawing a pending request and ending a membership are one operation, as both go by the
    // profile's subscriptionId.
    case MembershipButton::pending:
      cancelMembership();
      return;
    case MembershipButton::request:
      requestMembership();
      return;
  }
}

void TeacherProfileViewModel::openCollection(const TeacherFolder& collection) {
  if (collection.isLocked) {
    requestMembership();
    return;
  }
  Q_EMIT navigationRequested(AppRoutes::teacherFoldersLocation(m_teacherId, collection.id));
}

void TeacherProfileViewModel::openLink(const QUrl& url) const {
  if (!isAllowedLink(url)) return;
  // What the platform answers changes nothing on the page.
  try {
    UrlLauncher::instance().openUrl(url);
  } catch (const std::exception& e) {
    AppLogger::warning(QStringLiteral("TeacherProfile: Could not open a contact link"),
                       Json{{"error", exceptionText(e).toStdString()}});
  }
}

bool TeacherProfileViewModel::isAllowedLink(const QUrl& url) {
  static const std::array<QLatin1String, 5> kSchemes = {QLatin1String("http"), QLatin1String("https"),
                                                        QLatin1String("mailto"), QLatin1String("tg"),
                                                        QLatin1String("whatsapp")};
  if (!url.isValid()) return false;
  const QString scheme = url.scheme().toLower();
  if (std::find(kSchemes.begin(), kSchemes.end(), scheme) == kSchemes.end()) return false;
  if ((scheme == QLatin1String("http") || scheme == QLatin1String("https")) && url.host().isEmpty()) return false;
  // Measured in encoded form, which can be longer than the typed text: "é" is one character but
  // becomes "%C3%A9", six. A text that passes the length test in readUri can therefore still be
  // refused here.
  return url.toString(QUrl::FullyEncoded).size() <= kMaxLinkLength;
}

namespace {

// The value read as a URI, or none when it does not read as one.
std::optional<QUrl> readUri(const QString& text) {
  if (text.size() > TeacherProfileViewModel::kMaxLinkLength) return std::nullopt;
  // Strict mode refuses a malformed text instead of repairing it, so a name with a space inside
  // makes no link.
  QUrl url(text, QUrl::StrictMode);
  if (!url.isValid()) return std::nullopt;
  return url;
}

std::optional<QUrl> allowed(const std::optional<QUrl>& url) {
  if (!url || !TeacherProfileViewModel::isAllowedLink(*url)) return std::nullopt;
  return url;
}

// Whether the value begins with the prefix's own host ("instagram.com/" or
// "www.instagram.com/" for the Instagram prefix): an address typed without
// its scheme.
bool startsWithNetworkHost(const QString& value, const QString& prefix) {
  QString host = QUrl(prefix).host();
  if (host.startsWith(QLatin1String("www."))) host = host.mid(4);
  if (host.isEmpty()) return false;
  return value.startsWith(host + QLatin1Char('/'), Qt::CaseInsensitive) ||
         value.startsWith(QStringLiteral("www.") + host + QLatin1Char('/'), Qt::CaseInsensitive);
}

}  // namespace

std::optional<QUrl> TeacherProfileViewModel::socialUri(const std::optional<QString>& value, const QString& prefix) {
  const QString trimmed = value.value_or(QString()).trimmed();
  if (trimmed.isEmpty()) return std::nullopt;
  if (const std::optional<QUrl> uri = readUri(trimmed); uri && !uri->scheme().isEmpty()) return allowed(uri);
  if (startsWithNetworkHost(trimmed, prefix)) return allowed(readUri(QStringLiteral("https://") + trimmed));
  QString name = trimmed;
  if (const qsizetype at = name.indexOf(QLatin1Char('@')); at >= 0) name.remove(at, 1);
  if (name.trimmed().isEmpty()) return std::nullopt;
  return allowed(readUri(prefix + name));
}

std::optional<QUrl> TeacherProfileViewModel::websiteUri(const std::optional<QString>& value) {
  const QString trimmed = value.value_or(QString()).trimmed();
  if (trimmed.isEmpty()) return std::nullopt;
  const std::optional<QUrl> uri = readUri(trimmed);
  // There is no network prefix to fall back on here, so free text or a bare host name gives no
  // link.
  if (!uri || uri->scheme().isEmpty()) return std::nullopt;
  return allowed(uri);
}

QList<ContactLink> TeacherProfileViewModel::_contactLinks(const TeacherProfile& profile) {
  QList<ContactLink> links;
  auto add = [&links](const char* label, const char* icon, const std::optional<QUrl>& url) {
    if (url) links.append(ContactLink{QString::fromLatin1(label), QString::fromLatin1(icon), *url});
  };
  add("Instagram", "round/photo_camera", socialUri(profile.instagram, QString::fromLatin1(kInstagramPrefix)));
  add("Telegram", "round/send", socialUri(profile.telegram, QString::fromLatin1(kTelegramPrefix)));
  std::optional<QString> dialable;
  if (profile.whatsapp) {
    QString digits;
    for (const QChar c : profile.whatsapp->trimmed()) {
      if ((c >= QLatin1Char('0') && c <= QLatin1Char('9')) || c == QLatin1Char('+')) digits.append(c);
    }
    dialable = digits;
  }
  add("WhatsApp", "round/chat", socialUri(dialable, QString::fromLatin1(kWhatsAppPrefix)));
  add("Website", "round/link", websiteUri(profile.otherContacts));
  return links;
}
