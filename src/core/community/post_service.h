#pragma once

// The feed's posts over the one ApiClient. Holds nothing; every failure
// passes unchanged and unlogged: the ApiException family, or the
// FormatError of an answer of the wrong shape.

#include "core/community/post.h"
#include "core/net/create_doubts.h"

#include <QCoroTask>
#include <QList>
#include <QString>

#include <memory>
#include <optional>

class PostService {
 public:
  static constexpr int kPageSize = 50;

  // The first page of the user's feed, in the service's order.
  QCoro::Task<QList<Post>> getPosts();
  QCoro::Task<void> setLiked(QString postId, bool liked);
  QCoro::Task<void> setSaved(QString postId, bool saved);
  // "body" is sent only when given and not empty. A lesson is posted once:
  // after a failed request, a post of that video in the user's feed is the
  // one it made.
  // `doubts`: where the post's doubt is kept; none for the run's.
  QCoro::Task<Post> createPost(QString videoId, QString title, std::optional<QString> body = std::nullopt,
                               std::shared_ptr<CreateDoubts> doubts = nullptr);

 private:
  static QCoro::Task<Post> sendPost(QString videoId, QString title, std::optional<QString> body);
  static QCoro::Task<std::optional<Post>> findPostOf(QString videoId);
};
