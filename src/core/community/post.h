#pragma once

// A feed post of a teacher's lesson, as the feed, the lesson posting dialog
// and the moderation queue read it. Times and ids are kept as the service's text.

#include "core/base/json_fwd.h"

#include <QString>

#include <optional>

struct Post {
  QString id;
  QString authorId;
  QString videoId;
  std::optional<double> clipStart;  // seconds
  QString title = QStringLiteral("Untitled post");
  std::optional<QString> body;
  qint64 likeCount = 0;
  qint64 commentCount = 0;
  bool isLiked = false;
  bool isSaved = false;
  std::optional<QString> authorUsername;
  std::optional<QString> authorName;
  std::optional<QString> thumbnailUrl;
  std::optional<QString> moderationStatus;

  // Throws FormatError when a key holds a value of the wrong kind, also one
  // of the keys that are read only to be checked.
  static Post fromJson(const Json& object);

  // None for no or an empty thumbnail; an "http" address as it is; else
  // on the service's server.
  std::optional<QString> fullThumbnailUrl() const;

  // The author name, else the username, else "Creator"; a blank text counts
  // as absent.
  QString authorLabel() const;
};
