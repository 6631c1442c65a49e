/*
 * Holds the posts, the loading flag and the last failure of the feed, and emits changed() when a
 * load starts and when it ends. Liking or saving does not edit the list: the request is sent, and
 * on success the whole feed is loaded again.
 */
#include "ui/community/feed_view_model.h"

#include "core/base/exceptions.h"
#include "core/routing/app_routes.h"

FeedViewModel::FeedViewModel(QObject* parent) : QObject(parent) {}

FeedViewModel::~FeedViewModel() = default;

void FeedViewModel::loadPosts() { m_tasks.launch(_loadPosts(), QStringLiteral("load posts")); }

QCoro::Task<void> FeedViewModel::_loadPosts() {
  const TaskScope::Load load = m_tasks.startLoad();
  m_loading = true;
  m_loadFailure.reset();
  Q_EMIT changed();
  try {
    auto step = TaskScope::latest(load, m_service.getPosts());
    m_posts = co_await step;
  } catch (const std::exception& e) {
    // The posts of an earlier load stay in place, so a filled list does not mean that the last
    // load succeeded.
    m_loadFailure = exceptionText(e);
  }
  m_loading = false;
  Q_EMIT changed();
}

void FeedViewModel::toggleLike(const Post& post) {
  m_tasks.launch(_toggleLike(post), QStringLiteral("like"));
}

void FeedViewModel::toggleSave(const Post& post) {
  m_tasks.launch(_toggleSave(post), QStringLiteral("save"));
}

// Takes the post by value, since a reference could dangle once the coroutine is suspended. It
// sends the opposite of the copy's state: a liked post is sent as false.
QCoro::Task<void> FeedViewModel::_toggleLike(Post post) {
  try {
    auto step = m_tasks.guarded(m_service.setLiked(post.id, !post.isLiked));
    co_await step;
  } catch (const std::exception&) {
    // The feed reports nothing for a refused like and keeps the card as it is.
    co_return;
  }
  auto reload = m_tasks.guarded(_loadPosts());
  co_await reload;
}

QCoro::Task<void> FeedViewModel::_toggleSave(Post post) {
  try {
    auto step = m_tasks.guarded(m_service.setSaved(post.id, !post.isSaved));
    co_await step;
  } catch (const std::exception&) {
    co_return;
  }
  auto reload = m_tasks.guarded(_loadPosts());
  co_await reload;
}

void FeedViewModel::openPost(const Post& post) { Q_EMIT navigationRequested(postLocation(post)); }

void FeedViewModel::openAuthor(const Post& post) { Q_EMIT navigationRequested(authorLocation(post)); }

QString FeedViewModel::postLocation(const Post& post) {
  return AppRoutes::videoLocation(post.videoId, post.clipStart);
}

QString FeedViewModel::authorLocation(const Post& post) { return AppRoutes::teacherLocation(post.authorId); }

QString FeedViewModel::authorLabel(const Post& post) { return post.authorLabel(); }
