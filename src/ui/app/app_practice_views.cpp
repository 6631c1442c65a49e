#include "ui/app/app_practice_views.h"

#include "core/base/exceptions.h"
#include "core/base/logger.h"
#include "ui/player/video_surface.h"
#include "ui/word_lookup/ai_word_details_view.h"
#include "ui/word_lookup/show_ask_ai.h"

QWidget* AppPracticeViews::createWordDetailsView(const WordDetailsViewArgs& args) {
  AiWordDetailsArgs view{.details = args.details,
                         .dictionaryResult = std::nullopt,
                         .dictionaryError = args.dictionaryFailure,
                         .word = args.word,
                         .studyLanguage = args.studyLanguage,
                         .translationLanguage = args.translationLanguage};
  if (args.dictionaryResult) {
    try {
      view.dictionaryResult = DictionaryLookupResult::fromJson(*args.dictionaryResult);
    } catch (const AppException& error) {
      // An answer that cannot be read shows as an unreachable dictionary.
      AppLogger::warning(QStringLiteral("Word details: unreadable dictionary answer"));
      view.dictionaryError = error.message();
    }
  }
  return new AiWordDetailsView(std::move(view));
}

QWidget* AppPracticeViews::createVideoPicture(VideoPlayerController* controller) {
  auto* surface = new VideoSurface;
  surface->setController(controller);
  return surface;
}

QCoro::Task<void> AppPracticeViews::showAskAi(QWidget* context, std::optional<QString> labelHeader, QString text) {
  return ::showAskAi(context, std::move(labelHeader), std::move(text));
}
