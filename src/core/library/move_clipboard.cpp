/*
 * Keeps at most one cut item in a process-wide controller and decides where it may be pasted.
 * Cutting replaces the item together with its blocked folder ids and emits changed(); later folder
 * creations and deletions widen that set or drop the item. Parent and target ids go through
 * normalizedFolderId() before they are compared, so that the top level has one form, no value. The
 * free functions write and read drag texts and collect a folder's subtree from a flat list.
 */
#include "core/library/move_clipboard.h"

#include "core/base/process_wide.h"
#include "core/library/teacher_folder.h"

#include <algorithm>
#include <utility>

// Plain new is needed because the constructor is private and std::make_unique cannot reach it.
ProcessWide<MoveClipboardController> MoveClipboardController::s_instance{
    []() { return std::unique_ptr<MoveClipboardController>(new MoveClipboardController()); }};

QString toString(MoveClipboardItemType type) {
  return type == MoveClipboardItemType::video ? QStringLiteral("MoveClipboardItemType.video")
                                              : QStringLiteral("MoveClipboardItemType.folder");
}

QString moveDragPayload(MoveClipboardItemType type, const QString& id) {
  return (type == MoveClipboardItemType::folder ? QStringLiteral("folder:") : QStringLiteral("video:")) + id;
}

std::optional<MoveDragItem> parseMoveDragPayload(const QString& text) {
  for (const auto type : {MoveClipboardItemType::folder, MoveClipboardItemType::video}) {
    // With an empty id the payload is the bare prefix, so writing and parsing share one spelling:
    // "video:42" gives a video with id 42, while "video:" alone is refused.
    const QString prefix = moveDragPayload(type, QString());
    if (text.startsWith(prefix) && text.size() > prefix.size())
      return MoveDragItem{type, text.mid(prefix.size())};
  }
  return std::nullopt;
}

std::optional<QString> normalizedFolderId(std::optional<QString> id) {
  if (id && id->isEmpty()) return std::nullopt;
  return id;
}

MoveClipboardItem::MoveClipboardItem(MoveClipboardItemType type, QString id, QString title, QString source,
                                     std::optional<QString> sourceFolderId, QSet<QString> blockedFolderIds)
    : m_type(type),
      m_id(std::move(id)),
      m_title(std::move(title)),
      m_source(std::move(source)),
      m_sourceFolderId(normalizedFolderId(std::move(sourceFolderId))),
      m_blockedFolderIds(std::move(blockedFolderIds)) {}

MoveClipboardController& MoveClipboardController::instance() { return s_instance.get(); }

void MoveClipboardController::resetForTesting() { s_instance.reset(); }

void MoveClipboardController::cut(QString id, QString source, std::optional<QString> sourceFolderId,
                                  QString title, MoveClipboardItemType type,
                                  std::optional<QSet<QString>> blockedFolderIds) {
  QSet<QString> blocked;
  if (blockedFolderIds) {
    blocked = std::move(*blockedFolderIds);
  } else if (type == MoveClipboardItemType::folder) {
    // The id must be copied here, before it is moved into the item below.
    blocked.insert(id);
  }
  m_item.emplace(type, std::move(id), std::move(title), std::move(source), std::move(sourceFolderId),
                 std::move(blocked));
  Q_EMIT changed();
}

void MoveClipboardController::clear() {
  if (!m_item) return;
  m_item.reset();
  Q_EMIT changed();
}

void MoveClipboardController::clearIfCut(MoveClipboardItemType type, const QString& id) {
  if (m_item && m_item->type() == type && m_item->id() == id) clear();
}

bool MoveClipboardController::isCut(const QString& id) const { return m_item && m_item->id() == id; }

void MoveClipboardController::blockNewFolder(const QString& folderId, std::optional<QString> parentFolderId) {
  const std::optional<QString> parent = normalizedFolderId(std::move(parentFolderId));
  if (!m_item || m_item->type() != MoveClipboardItemType::folder || !parent ||
      !m_item->blockedFolderIds().contains(*parent) || m_item->blockedFolderIds().contains(folderId)) {
    return;
  }
  // The item has no setters, so it is cut again with the wider set, which also emits changed().
  // With folder A cut and {A} blocked, a new B under A gives {A, B}, and a later C under B is then
  // caught through B.
  QSet<QString> blocked = m_item->blockedFolderIds();
  blocked.insert(folderId);
  const MoveClipboardItem item = *m_item;
  cut(item.id(), item.source(), item.sourceFolderId(), item.title(), item.type(), std::move(blocked));
}

void MoveClipboardController::forgetDeleted(MoveClipboardItemType type, const QString& id,
                                            const QList<TeacherFolder>& knownFolders) {
  if (!m_item) return;
  if (m_item->type() == type && m_item->id() == id) {
    clear();
    return;
  }
  if (type != MoveClipboardItemType::folder) return;
  // The service deletes what a folder holds, at every depth.
  const auto deleted = std::find_if(knownFolders.cbegin(), knownFolders.cend(),
                                    [&id](const TeacherFolder& f) { return f.id == id; });
  // When the list lacks the deleted folder, the subtree is its id alone, which still catches a
  // video cut directly from it.
  const QSet<QString> subtree =
      deleted == knownFolders.cend() ? QSet<QString>{id} : folderSubtreeIds(*deleted, knownFolders);
  // A cut folder is matched by its own id, a cut video by the folder it was cut from.
  const bool inside = m_item->type() == MoveClipboardItemType::folder
                          ? subtree.contains(m_item->id())
                          : m_item->sourceFolderId() && subtree.contains(*m_item->sourceFolderId());
  if (inside) clear();
}

bool MoveClipboardController::canMoveTo(std::optional<QString> targetFolderId) const {
  const std::optional<QString> target = normalizedFolderId(std::move(targetFolderId));
  if (!m_item) return false;
  if (target && m_item->blockedFolderIds().contains(*target)) return false;
  if (m_item->type() == MoveClipboardItemType::video && !target) return false;
  // Pasting where the item already sits is refused; for a folder cut at the top level and pasted
  // there, both sides are empty and so equal.
  return target != m_item->sourceFolderId();
}

QSet<QString> folderSubtreeIds(const TeacherFolder& folder, const QList<TeacherFolder>& folders) {
  QSet<QString> ids{folder.id};
  bool added = true;
  // Whole passes repeat until one adds nothing, because a child may come before its parent in the
  // list: with C under B listed ahead of B under A, the first pass finds B and the second C.
  while (added) {
    added = false;
    for (const auto& candidate : folders) {
      const auto parent = normalizedFolderId(candidate.parentFolderId);
      if (parent && ids.contains(*parent) && !ids.contains(candidate.id)) {
        ids.insert(candidate.id);
        added = true;
      }
    }
  }
  return ids;
}
