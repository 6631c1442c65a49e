/*
 * Collects named texts in m_fields through chained calls and renders them as one JSON text. The
 * helpers for optional texts, id sets and files each reduce their input to a string and end in
 * text(). A form made by onePer() ignores its fields and yields the key alone.
 */
#include "core/net/sent_form.h"

#include "core/base/json.h"

#include <QCryptographicHash>
#include <QFile>

#include <algorithm>

SentForm SentForm::onePer(const QString& key) {
  SentForm form;
  form.m_key = key;
  return form;
}

SentForm& SentForm::text(const char* field, const QString& value) {
  m_fields.append({QString::fromLatin1(field), value});
  return *this;
}

SentForm& SentForm::text(const char* field, const std::optional<QString>& value) {
  return text(field, value.value_or(QString()));
}

SentForm& SentForm::idSet(const char* field, const QStringList& ids) {
  QStringList set = ids;
  // Sorting has to come first, since std::unique drops equal neighbours only: b, a, b is sorted to
  // a, b, b and ends as "a", a line break and "b".
  std::sort(set.begin(), set.end());
  set.erase(std::unique(set.begin(), set.end()), set.end());
  return text(field, set.join(u'\n'));
}

SentForm& SentForm::fileBytes(const char* field, const std::optional<QString>& path) {
  if (!path) return text(field, QString());
  QFile file(*path);
  QCryptographicHash digest(QCryptographicHash::Sha256);
  // addData() reads the device to its end and answers false on a read error, so a file read in
  // part is named by its path and not by a digest of that part.
  if (!file.open(QIODevice::ReadOnly) || !digest.addData(&file)) return text(field, *path);
  return text(field, QString(QStringLiteral("sha256:") + QString::fromLatin1(digest.result().toHex())));
}

SentForm& SentForm::chosenFile(const char* field, const QString& identity) { return text(field, identity); }

QString SentForm::toText() const {
  if (m_key) return *m_key;
  // A JSON object of texts: the lesson uploads kept in the preference store
  // are named by the digest of this very text.
  Json fields = Json::object();
  for (const auto& [field, value] : m_fields) fields[json::toStd(field)] = json::toStd(value);
  return json::toQ(fields.dump());
}
