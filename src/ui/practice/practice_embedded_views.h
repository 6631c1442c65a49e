#pragma once

// The views of other features that the practice screens show but may not
// include: the AI word details and the Ask-AI flow (word lookup) and the
// picture of a video (the player). src/ui/app installs the real factory;
// until a feature is built its stand-in shows its arguments as plain text
// (the picture a black box). Tests install recording fakes.

#include "core/base/dialog_task.h"
#include "core/base/json.h"
#include "core/dictionary/dictionary_records.h"

#include <QCoroTask>
#include <QString>

#include <memory>
#include <optional>

class QWidget;
class VideoPlayerController;

// The arguments of the AI word details view.
struct WordDetailsViewArgs {
  std::optional<Json> details;  // the stored AI details
  std::optional<DictionaryLookupResult> dictionaryResult;
  std::optional<QString> dictionaryFailure;
  QString word;
  QString studyLanguage;
  QString translationLanguage;
};

class PracticeEmbeddedViews {
 public:
  virtual ~PracticeEmbeddedViews();

  virtual QWidget* createWordDetailsView(const WordDetailsViewArgs& args) = 0;
  // Completes when the Ask-AI flow is done.
  virtual DialogTask<void> showAskAi(QWidget* context, std::optional<QString> labelHeader, QString text) = 0;
  // The controller's picture, scaled to fit on black.
  virtual QWidget* createVideoPicture(VideoPlayerController* controller) = 0;

  // The factory of the process: the stand-ins unless one was installed.
  static PracticeEmbeddedViews& instance();
  static void install(std::unique_ptr<PracticeEmbeddedViews> views);
  static void resetForTesting();
};

// What the practice screens show until the features are built.
class StandInPracticeViews : public PracticeEmbeddedViews {
 public:
  QWidget* createWordDetailsView(const WordDetailsViewArgs& args) override;
  DialogTask<void> showAskAi(QWidget* context, std::optional<QString> labelHeader, QString text) override;
  QWidget* createVideoPicture(VideoPlayerController* controller) override;
};
