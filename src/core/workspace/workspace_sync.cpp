/*
 * Maps each plan action to its fixed text; a value outside the enumeration gives a null string.
 */
#include "core/workspace/workspace_sync.h"

QString syncActionText(SyncAction action) {
  switch (action) {
    case SyncAction::copy:
      return QStringLiteral("SyncAction.copy");
    case SyncAction::move:
      return QStringLiteral("SyncAction.move");
    case SyncAction::delete_:
      return QStringLiteral("SyncAction.delete");
  }
  return QString();
}
