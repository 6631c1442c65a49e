/*
 * Carries a card's move text as UTF-8 bytes under a private MIME type on the way out, then reads
 * it back and judges it against the target folder.
 */
#include "ui/library/move_drop.h"

#include "core/library/move_clipboard.h"

#include <QMimeData>

MoveDropOffer moveDropOfferOf(const QMimeData* mime, bool fromThisApplication) {
  MoveDropOffer offer;
  offer.fromThisApplication = fromThisApplication;
  const QString type = QString::fromLatin1(kMoveDragMimeType);
  if (mime && mime->hasFormat(type)) offer.payload = QString::fromUtf8(mime->data(type));
  return offer;
}

bool acceptsMoveDrop(const MoveDropOffer& offer, const QString& folderId) {
  if (!offer.fromThisApplication || !offer.payload) return false;
  // For folder 7 only "folder:7" is refused, while "video:7" passes.
  return *offer.payload != moveDragPayload(MoveClipboardItemType::folder, folderId);
}

QMimeData* moveDragMimeData(const QString& payload) {
  auto* mime = new QMimeData;
  mime->setData(QString::fromLatin1(kMoveDragMimeType), payload.toUtf8());
  return mime;
}
