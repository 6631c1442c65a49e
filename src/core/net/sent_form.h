#pragma once

// What names a create's attempt: only what the record it makes will hold,
// in one form whatever put it together.
//
// An attempt in doubt is found again only under the same name. Two tries
// that the user makes as one (a dialog cancelled and opened again, the same
// choices ticked in another order) must name the same attempt, so nothing
// may enter the name that the record never holds: a picture is named by its
// bytes, not by the temporary copy that carries them; a set of ids by its
// members, not by the order they were chosen in. A create can build its name
// only through this class.

#include <QList>
#include <QString>
#include <QStringList>

#include <optional>
#include <utility>

class SentForm final {
 public:
  // A create of which the service holds one record per key (a lesson's one
  // post): the key alone names it, as it always has.
  static SentForm onePer(const QString& key);

  // A text as it is sent.
  SentForm& text(const char* field, const QString& value);
  SentForm& text(const char* field, const std::optional<QString>& value);
  // A set of ids: each once, in one order.
  SentForm& idSet(const char* field, const QStringList& ids);
  // A file whose bytes the record holds (a picture), by a digest of them. A
  // file that cannot be read is named by its path: its send fails too.
  SentForm& fileBytes(const char* field, const std::optional<QString>& path);
  // A file the user chose, too big to read twice, by what its name, size and
  // modification time say of it (VideoService::fileIdentity).
  SentForm& chosenFile(const char* field, const QString& identity);

  // The one text of all the fields, in the order given.
  QString toText() const;

 private:
  QList<std::pair<QString, QString>> m_fields;
  std::optional<QString> m_key;
};
