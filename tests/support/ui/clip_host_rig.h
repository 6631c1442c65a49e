#pragma once

// What the library and folder screens' tests set up to run the application's
// clip player without a picture: the fake playback back end, a plain widget
// for the video surface, a workspace whose local files all resolve to one
// file, and one saved word on a line of a chosen video.

#include "core/library/library_workspace.h"
#include "core/player/video_player_backend.h"
#include "dev_service.h"
#include "support/core/fake_video_backend.h"
#include "support/ui/player_fixtures.h"
#include "transcript_state.h"
#include "ui/kit/card_grid.h"
#include "ui/player/embedded_video_player.h"
#include "ui/player/embedded_video_player_model.h"
#include "ui/vocabulary/library_vocabulary_search_panel.h"
#include "ui/vocabulary/vocabulary_tabs.h"

#include <QAbstractButton>
#include <QFile>
#include <QPointer>
#include <QString>
#include <QTest>

#include <chrono>
#include <functional>
#include <memory>
#include <string>

struct ClipHostRig {
  static constexpr double kLineStart = 12.48;
  static constexpr double kLineEnd = 14.9;

  explicit ClipHostRig(const QString& folder) : backend(FakeVideoBackend::install()) {
    VideoPlayerController::setPositionIntervalForTesting(std::chrono::milliseconds(0));
    backend.plainBehaviour = true;
    backend.initializeOnCreate = std::make_pair(Duration{60'000'000}, QSizeF(640, 360));
    EmbeddedVideoPlayer::setSurfaceFactoryForTesting([](VideoPlayerController*) { return new QWidget; });
    const QString file = folder + QStringLiteral("/clip.mp4");
    QFile out(file);
    if (out.open(QIODevice::WriteOnly)) out.write("x");
    LibraryWorkspace::setInstance(std::make_unique<player_fixtures::FixedWorkspace>(file));
  }
  ~ClipHostRig() {
    EmbeddedVideoPlayer::setSurfaceFactoryForTesting({});
    LibraryWorkspace::setInstance(nullptr);
    VideoPlayerBackend::resetForTesting();
    VideoPlayerController::resetTestSeams();
  }

  // The learner saved "bank" on the line from 12.48 s to 14.9 s of the video.
  static void saveWordOn(dev::DevService& service, const std::string& videoId) {
    {
      auto guard = service.lock();
      service.module<dev::TranscriptState>().addTranscript(
          service, videoId, "en",
          {{1, 3, "Good morning", ""}, {kLineStart, kLineEnd, "The bank is open", "c-clip"}});
    }
    const dev::Json marks =
        dev::Json::array({{{"id", "h-clip"}, {"subtitle_context_id", "c-clip"}, {"highlight_word", "bank"}}});
    service.addFault(
        {.method = "GET", .pathRegex = "/api/v1/highlights", .status = 200, .body = marks.dump()});
  }

  // Picks the saved entry twice and closes the second player: each choice
  // builds a player keyed "video_<id>_<n>" that plays the entry's line with
  // the word marked, the first is disposed, and closing brings the grid
  // back with nothing left playing.
  void pickTwiceAndClose(LibraryVocabularySearchPanel* panel, const QString& videoId,
                         const std::function<QWidget*()>& clipPlayer, QWidget* gridArea) {
    QVERIFY(panel);
    QTRY_VERIFY(panel->savedTab()->list() && panel->savedTab()->list()->cellAt(0));
    QPointer<EmbeddedVideoPlayer> first;
    qint64 firstId = -1;
    for (int n = 1; n <= 2; ++n) {
      QTest::mouseClick(panel->savedTab()->list()->cellAt(0), Qt::LeftButton);
      auto* player = qobject_cast<EmbeddedVideoPlayer*>(clipPlayer());
      QVERIFY(player);
      QCOMPARE(player->property("clipKey").toString(), QStringLiteral("video_%1_%2").arg(videoId).arg(n));
      QVERIFY(!gridArea->isVisible());
      QTRY_VERIFY(player->model().isClipPlaying());
      QCOMPARE(player->model().clipLine()->start, kLineStart);
      QCOMPARE(player->model().clipLine()->text, QStringLiteral("The bank is open"));
      QCOMPARE(player->model().highlightWord(), std::optional<QString>(QStringLiteral("bank")));
      QVERIFY(player->model().controller());
      if (n == 1) {
        first = player;
        firstId = player->model().controller()->textureId();
      } else {
        QVERIFY(!first);
        QTRY_VERIFY(!backend.isAlive(firstId));
      }
    }
    auto* close = clipPlayer()->findChild<QAbstractButton*>(QStringLiteral("clip-player-close"));
    QVERIFY(close);
    QTest::mouseClick(close, Qt::LeftButton);
    QVERIFY(!clipPlayer());
    QVERIFY(gridArea->isVisible());
    QTRY_COMPARE(backend.aliveCount(), std::size_t(0));
  }

  FakeVideoBackend& backend;
};
