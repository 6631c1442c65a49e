/*
 * Builds the practice screens' embedded views from the widgets of other features, translating the
 * arguments where the two sides differ.
 */
#include "ui/app/app_practice_views.h"

#include "core/base/dialog_task.h"
#include "ui/player/video_surface.h"
#include "ui/word_lookup/ai_word_details_view.h"
#include "ui/word_lookup/show_ask_ai.h"

QWidget* AppPracticeViews::createWordDetailsView(const WordDetailsViewArgs& args) {
  // What the practice side calls dictionaryFailure goes in as dictionaryError.
  return new AiWordDetailsView({.details = args.details,
                                .dictionaryResult = args.dictionaryResult,
                                .dictionaryError = args.dictionaryFailure,
                                .word = args.word,
                                .studyLanguage = args.studyLanguage,
                                .translationLanguage = args.translationLanguage});
}

QWidget* AppPracticeViews::createVideoPicture(VideoPlayerController* controller) {
  auto* surface = new VideoSurface;
  surface->setController(controller);
  return surface;
}

DialogTask<void> AppPracticeViews::showAskAi(QWidget* context, std::optional<QString> labelHeader,
                                             QString text) {
  // The leading :: picks the free function; without it the name would find this method, which
  // would call itself without end.
  return ::showAskAi(context, std::move(labelHeader), std::move(text));
}
