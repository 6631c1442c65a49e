/*
 * Sends the feed's requests through the shared ApiClient and parses the answers into posts.
 * Creating a post goes through createOnce, which is given two steps: sendPost to make the post,
 * and findPostOf to look for it in the feed.
 */
#include "core/community/post_service.h"

#include "core/base/json.h"
#include "core/base/strict_json.h"
#include "core/config/api_endpoints.h"
#include "core/net/api_client.h"
#include "core/net/create_once.h"

QCoro::Task<QList<Post>> PostService::getPosts() {
  auto request = ApiClient::instance().get(
      QStringLiteral("/posts"), QueryParams{{QStringLiteral("page"), QStringLiteral("1")},
                                            {QStringLiteral("page_size"), QString::number(kPageSize)}});
  const ApiResponse response = co_await request;
  const Json& page = json::expectObject(response.data, "the feed");
  QList<Post> posts;
  // A feed without "items" gives an empty list, while a single malformed post fails the whole
  // read.
  if (const Json* items = strict::objectList(page, "items")) {
    posts.reserve(qsizetype(items->size()));
    for (const Json& item : *items) posts << Post::fromJson(item);
  }
  co_return posts;
}

QCoro::Task<void> PostService::setLiked(QString postId, bool liked) {
  const QString path = ApiEndpoints::likePost(postId);
  // Like and unlike share one path; the method, POST or DELETE, tells them apart.
  auto request = liked ? ApiClient::instance().post(path) : ApiClient::instance().del(path);
  co_await request;
}

QCoro::Task<void> PostService::setSaved(QString postId, bool saved) {
  const QString path = ApiEndpoints::savePost(postId);
  auto request = saved ? ApiClient::instance().post(path) : ApiClient::instance().del(path);
  co_await request;
}

QCoro::Task<Post> PostService::createPost(QString videoId, QString title, std::optional<QString> body,
                                         std::shared_ptr<CreateDoubts> doubts) {
  // A lesson is posted once: the post of the video is the one, whatever
  // its title.
  CreateAttempt attempt{QStringLiteral("lesson post"), SentForm::onePer(videoId), {}};
  // Without `doubts` the attempt keeps the default it was built with.
  if (doubts) attempt.doubts = std::move(doubts);
  // Both steps hold copies of their inputs, and the coroutines they start take theirs by value, so
  // neither refers to this call's parameters. The look-up ignores the held ids and goes by the
  // video alone.
  auto creating = createOnce<Post>(
      std::move(attempt), [videoId, title, body]() { return sendPost(videoId, title, body); },
      [videoId](HeldIds) { return findPostOf(videoId); });
  co_return co_await creating;
}

QCoro::Task<Post> PostService::sendPost(QString videoId, QString title, std::optional<QString> body) {
  Json request = Json::object();
  request["video_id"] = json::toStd(videoId);
  request["title"] = json::toStd(title);
  if (body && !body->isEmpty()) request["body"] = json::toStd(*body);
  request["tags"] = Json::array();
  request["hashtags"] = Json::array();
  auto sent = ApiClient::instance().post(QStringLiteral("/posts"), std::move(request));
  const ApiResponse response = co_await sent;
  co_return Post::fromJson(json::expectObject(response.data, "the new post"));
}

// Searches the first feed page only and takes the first match. A failed read throws, so no value
// means that the page was read and held no post of this video.
QCoro::Task<std::optional<Post>> PostService::findPostOf(QString videoId) {
  // The temporary service is gone once this statement ends, so getPosts must not touch a member
  // after it suspends.
  auto reading = PostService().getPosts();
  const QList<Post> posts = co_await reading;
  for (const Post& post : posts) {
    if (post.videoId == videoId) co_return post;
  }
  co_return std::nullopt;
}
