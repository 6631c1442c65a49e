#pragma once

// The one video or folder cut for moving, held for the whole process, and
// the folders a cut folder may not enter. "" and no value name the same
// place, the top level, everywhere here.

#include <QList>
#include <QObject>
#include <QSet>
#include <QString>

#include <optional>

struct TeacherFolder;
template <typename T>
class ProcessWide;

enum class MoveClipboardItemType { video, folder };

// "MoveClipboardItemType.video" or "MoveClipboardItemType.folder".
QString toString(MoveClipboardItemType type);

class MoveClipboardItem final {
 public:
  MoveClipboardItem(MoveClipboardItemType type, QString id, QString title, QString source,
                    std::optional<QString> sourceFolderId, QSet<QString> blockedFolderIds);

  MoveClipboardItemType type() const { return m_type; }
  const QString& id() const { return m_id; }
  const QString& title() const { return m_title; }
  // The screen family that cut it: "library" or "creator".
  const QString& source() const { return m_source; }
  // The folder the item sits in; none at the top level.
  const std::optional<QString>& sourceFolderId() const { return m_sourceFolderId; }
  // Folders the item may not be moved into.
  const QSet<QString>& blockedFolderIds() const { return m_blockedFolderIds; }

 private:
  MoveClipboardItemType m_type;
  QString m_id;
  QString m_title;
  QString m_source;
  std::optional<QString> m_sourceFolderId;
  QSet<QString> m_blockedFolderIds;
};

class MoveClipboardController final : public QObject {
  Q_OBJECT
  Q_DISABLE_COPY_MOVE(MoveClipboardController)

 public:
  // The one instance of the process, made on first use.
  static MoveClipboardController& instance();
  // Drops the instance so that the next use makes a fresh one (tests).
  static void resetForTesting();

  const std::optional<MoveClipboardItem>& item() const { return m_item; }

  // Replaces any held item and notifies. Without blocked ids a folder may
  // not enter itself and a video may enter any folder.
  void cut(QString id, QString source, std::optional<QString> sourceFolderId, QString title,
           MoveClipboardItemType type, std::optional<QSet<QString>> blockedFolderIds = std::nullopt);
  // Drops the held item and notifies; does nothing when none is held.
  void clear();
  // Drops the held item only when it is this one: a paste that ends must
  // not drop a newer cut made while it ran.
  void clearIfCut(MoveClipboardItemType type, const QString& id);
  bool isCut(const QString& id) const;
  // A folder just made under `parentFolderId`: when the held folder may not
  // enter that parent (it is the held folder or lies below it), the new
  // folder lies below the held one too and joins its blocked ids.
  void blockNewFolder(const QString& folderId, std::optional<QString> parentFolderId);
  // After a successful delete: drops the held item when the delete took it
  // away, being that item or, for a folder, holding it at any depth (the
  // folder's subtree among `knownFolders`).
  void forgetDeleted(MoveClipboardItemType type, const QString& id, const QList<TeacherFolder>& knownFolders);
  // Whether the held item may be pasted into the target (none: the top level).
  bool canMoveTo(std::optional<QString> targetFolderId) const;

 Q_SIGNALS:
  void changed();

 private:
  static ProcessWide<MoveClipboardController> s_instance;
  MoveClipboardController() = default;

  std::optional<MoveClipboardItem> m_item;
};

// The text a card carries while it is dragged onto a folder card:
// "folder:<id>" or "video:<id>".
QString moveDragPayload(MoveClipboardItemType type, const QString& id);
struct MoveDragItem {
  MoveClipboardItemType type;
  QString id;
};
// The item a dropped text names; none for any other text (an empty id too).
std::optional<MoveDragItem> parseMoveDragPayload(const QString& text);

// "" and no value are one folder id: the top level.
std::optional<QString> normalizedFolderId(std::optional<QString> id);

// The folder's id and the id of every folder of the list below it, in any
// order of the list; parent links that form a loop end the search.
QSet<QString> folderSubtreeIds(const TeacherFolder& folder, const QList<TeacherFolder>& folders);
