#pragma once

// The two views of the word-lookup feature that the library screens embed:
// the vocabulary search panel over a list of videos and the clip player of
// a chosen result. The screens make them through this factory; the
// application installs the real views at start-up. The default stand-ins
// (the library's own tests and galleries) draw only the panel's dark ground
// and the player's black frame with its close button. Tests install
// recording fakes.

#include "core/library/video.h"

#include <QList>
#include <QString>

#include <functional>
#include <memory>
#include <optional>

class QWidget;

struct VocabularyPanelArgs {
  // The screen keeps one key for its whole life.
  QString key;
  QList<Video> videos;
  // A picked entry: the video, the start of its line in seconds, the word.
  std::function<void(const Video&, double, const QString&)> onNavigate;
};

struct ClipPlayerArgs {
  // A new key builds a new player.
  QString key;
  Video video;
  std::optional<double> start;
  std::optional<QString> word;
  // The player never runs it by itself: its close button does.
  std::function<void()> onClose;
};

class LibraryEmbeddedViews {
 public:
  virtual ~LibraryEmbeddedViews();

  virtual QWidget* createVocabularyPanel(const VocabularyPanelArgs& args) = 0;
  // The panel rebuilt with another list (it reloads only when the set of
  // video ids changed).
  virtual void setPanelVideos(QWidget* panel, const QList<Video>& videos) = 0;
  virtual QWidget* createClipPlayer(const ClipPlayerArgs& args) = 0;

  // The factory of the process: the stand-ins unless one was installed.
  static LibraryEmbeddedViews& instance();
  static void install(std::unique_ptr<LibraryEmbeddedViews> views);
  static void resetForTesting();
};

// What the application shows until the word-lookup feature is built.
class StandInEmbeddedViews final : public LibraryEmbeddedViews {
 public:
  QWidget* createVocabularyPanel(const VocabularyPanelArgs& args) override;
  void setPanelVideos(QWidget* panel, const QList<Video>& videos) override;
  QWidget* createClipPlayer(const ClipPlayerArgs& args) override;
};
