#pragma once

// Which drops a folder card of the library screens takes. The payload is the
// move clipboard's text ("folder:<id>", "video:<id>"), carried under a MIME
// type of the application's own and taken only from a drag that started in
// this application: a text dragged in from another program moves nothing.

#include <QString>

#include <optional>

class QMimeData;

inline constexpr char kMoveDragMimeType[] = "application/x-quorvane-move-item";

// What a drop offers, as far as the decision needs it.
struct MoveDropOffer {
  bool fromThisApplication = false;
  std::optional<QString> payload;  // the private type's text; none without it
};

// The offer a drag event carries.
MoveDropOffer moveDropOfferOf(const QMimeData* mime, bool fromThisApplication);

// Whether the card of `folderId` takes the offer (its border shows while it
// hovers): every payload of this application except its own folder's.
bool acceptsMoveDrop(const MoveDropOffer& offer, const QString& folderId);

// The mime data of a dragged card.
QMimeData* moveDragMimeData(const QString& payload);
