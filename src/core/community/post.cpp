/*
 * Turns one JSON record into a Post through the strict readers and derives the texts shown for it.
 * A wrong kind under any key read here throws before the post is returned, so a caller gets a
 * whole post or none.
 */
#include "core/community/post.h"

#include "core/base/json.h"
#include "core/base/strict_json.h"
#include "core/library/video.h"

namespace {

// Keys that the post does not keep, whose kind must still be right.
void checkUnkeptKeys(const Json& object) {
  // The results are dropped on purpose; the calls are made for the error they throw.
  strict::number(object, "clip_end");
  strict::textList(object, "tags");
  strict::textList(object, "hashtags");
  strict::text(object, "cefr_level");
  strict::text(object, "author_avatar_url");
}

}  // namespace

Post Post::fromJson(const Json& object) {
  json::expectObject(object, "a post");
  Post post;
  // Ids go through the text form, so 12 and "12" both become "12". The counts below are stricter:
  // 3.0 is refused.
  post.id = strict::textForm(object, "id", QString());
  post.authorId = strict::textForm(object, "author_id", QString());
  post.videoId = strict::textForm(object, "video_id", QString());
  post.clipStart = strict::number(object, "clip_start");
  post.title = strict::textForm(object, "title", QStringLiteral("Untitled post"));
  post.body = strict::text(object, "body");
  post.likeCount = strict::integer(object, "like_count").value_or(0);
  post.commentCount = strict::integer(object, "comment_count").value_or(0);
  post.isLiked = strict::flag(object, "is_liked", false);
  post.isSaved = strict::flag(object, "is_saved", false);
  post.authorUsername = strict::text(object, "author_username");
  post.authorName = strict::text(object, "author_name");
  post.thumbnailUrl = strict::textForm(object, "thumbnail_url");
  post.moderationStatus = strict::textForm(object, "moderation_status");
  checkUnkeptKeys(object);
  return post;
}

std::optional<QString> Post::fullThumbnailUrl() const { return fullServerUrl(thumbnailUrl); }

QString Post::authorLabel() const {
  for (const auto& name : {authorName, authorUsername}) {
    // Trimming only decides whether a name is blank; the name is returned with its spaces.
    if (name && !name->trimmed().isEmpty()) return *name;
  }
  return QStringLiteral("Creator");
}
