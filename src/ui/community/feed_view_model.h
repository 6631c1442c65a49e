#pragma once

// The state and the operations of the feed at "/feed", without widgets: the
// posts of the user's feed, the failure of the last load and the loading
// flag (true from creation until the first load ends). A like or a save
// changes the card only through the reload that follows it. Loads are not
// serialised, so each one replaces the earlier ones: a late answer of an
// older load is dropped. Navigation goes out as a location to push.

#include "core/base/async.h"
#include "core/community/post.h"
#include "core/community/post_service.h"

#include <QCoroTask>
#include <QList>
#include <QObject>
#include <QString>

#include <optional>

class FeedViewModel final : public QObject {
  Q_OBJECT
  Q_DISABLE_COPY_MOVE(FeedViewModel)

 public:
  explicit FeedViewModel(QObject* parent = nullptr);
  ~FeedViewModel() override;

  const QList<Post>& posts() const { return m_posts; }
  // The text of the last failed load, none after a load that succeeded or while one runs.
  const std::optional<QString>& loadFailure() const { return m_loadFailure; }
  bool isLoading() const { return m_loading; }

  // Start, "Try again" and the pull run this.
  void loadPosts();
  QCoro::Task<void> _loadPosts();
  void toggleLike(const Post& post);
  void toggleSave(const Post& post);
  QCoro::Task<void> _toggleLike(Post post);
  QCoro::Task<void> _toggleSave(Post post);

  // A tap on the card, and on its author line.
  void openPost(const Post& post);
  void openAuthor(const Post& post);
  static QString postLocation(const Post& post);
  static QString authorLocation(const Post& post);
  // The author name, else the username, else "Creator"; a blank text counts as absent.
  static QString authorLabel(const Post& post);

 Q_SIGNALS:
  void changed();
  void navigationRequested(const QString& location);

 private:
  PostService m_service;
  QList<Post> m_posts;
  std::optional<QString> m_loadFailure;
  bool m_loading = true;
  TaskScope m_tasks{QStringLiteral("FeedViewModel")};
};
