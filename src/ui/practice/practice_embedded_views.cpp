/*
 * Holds the process's one factory for views the practice screens embed, with plain placeholders as
 * its default. instance(), install() and resetForTesting() all work on the same s_views slot, so
 * an installed factory serves every later call of instance(). The placeholders turn their
 * arguments into text or a black rectangle, and the widgets they create have no parent, so the
 * caller must place or delete them.
 */
#include "ui/practice/practice_embedded_views.h"

#include "core/base/dialog_task.h"
#include "core/base/process_wide.h"
#include "ui/kit/glass_notification.h"
#include "ui/kit/text_view.h"
#include "ui/theme/app_colors.h"
#include "ui/theme/text_styles.h"

#include <QPainter>
#include <QStringList>
#include <QVBoxLayout>
#include <QWidget>

namespace {

ProcessWide<PracticeEmbeddedViews> s_views([]() -> std::unique_ptr<PracticeEmbeddedViews> {
  return std::make_unique<StandInPracticeViews>();
});

// An absent text becomes "none", but a present empty text stays empty, so the two remain
// distinguishable in the output.
QString orNone(const std::optional<QString>& text) { return text ? *text : QStringLiteral("none"); }

class BlackBox final : public QWidget {
 public:
  BlackBox() { setObjectName(QStringLiteral("video-picture-stand-in")); }

 protected:
  void paintEvent(QPaintEvent*) override {
    QPainter painter(this);
    painter.fillRect(rect(), AppColors::black());
  }
};

}  // namespace

PracticeEmbeddedViews::~PracticeEmbeddedViews() = default;

PracticeEmbeddedViews& PracticeEmbeddedViews::instance() { return s_views.get(); }

void PracticeEmbeddedViews::install(std::unique_ptr<PracticeEmbeddedViews> views) {
  s_views.install(std::move(views));
}

void PracticeEmbeddedViews::resetForTesting() { s_views.reset(); }

QWidget* StandInPracticeViews::createWordDetailsView(const WordDetailsViewArgs& args) {
  auto* view = new QWidget;
  view->setObjectName(QStringLiteral("word-details-stand-in"));
  auto* column = new QVBoxLayout(view);
  column->setContentsMargins(0, 0, 0, 0);
  // One line per argument; optional records show only whether they are there. A missing failure
  // gives "Dictionary failure: none".
  const QStringList lines = {
      QStringLiteral("Word: ") + args.word,
      QStringLiteral("AI details: ") + (args.details ? QStringLiteral("given") : QStringLiteral("none")),
      QStringLiteral("Dictionary: ") +
          (args.dictionaryResult ? QStringLiteral("given") : QStringLiteral("none")),
      QStringLiteral("Dictionary failure: ") + orNone(args.dictionaryFailure),
      QStringLiteral("Languages: ") + args.studyLanguage + QStringLiteral(" → ") + args.translationLanguage,
  };
  auto* text = new TextView(lines.join(QLatin1Char('\n')),
                            TextStyles::bodySmall().withColor(AppColors::secondaryText()));
  text->setWordWrap(true);
  column->addWidget(text);
  return view;
}

DialogTask<void> StandInPracticeViews::showAskAi(QWidget* context, std::optional<QString> labelHeader,
                                                 QString text) {
  // Without a header the text "hola" shows as "Ask AI (none): hola". Nothing is awaited, and the
  // co_return is what makes this function a coroutine.
  GlassNotification::show(context,
                          QStringLiteral("Ask AI (") + orNone(labelHeader) + QStringLiteral("): ") + text);
  co_return;
}

// The controller is never read, so a null one works here too.
QWidget* StandInPracticeViews::createVideoPicture(VideoPlayerController*) { return new BlackBox; }
