/*
 * Puts a question to the AI through AskAiDialogState and shows its progress as one of three faces
 * in a cross-fading child. The state's changed signal leads to showState(), which derives the face
 * from the state and swaps it in when it differs from the current one. A swap, or a resize seen by
 * the event filter, asks for the dialog to be placed again, because its height follows the
 * content.
 */
#include "ui/word_lookup/ask_ai_dialog.h"

#include "ui/kit/cross_fade_switcher.h"
#include "ui/kit/icon_view.h"
#include "ui/kit/markdown_text.h"
#include "ui/kit/progress_ring.h"
#include "ui/kit/styled_button.h"
#include "ui/kit/text_view.h"
#include "ui/theme/app_colors.h"
#include "ui/theme/app_theme.h"
#include "ui/word_lookup/ask_ai_dialog_state.h"

#include <QCoreApplication>
#include <QEvent>
#include <QVBoxLayout>

// Q_INIT_RESOURCE must stand outside any namespace: the icons live in a
// static library, whose registration the linker would otherwise drop.
static void initAskAiIconResources() { Q_INIT_RESOURCE(ask_ai_icons); }

namespace {

void ensureAskAiIcons() {
  // A static local is initialized once, so the registration runs on the first call only; the comma
  // turns the void call into a bool.
  static const bool loaded = (initAskAiIconResources(), true);
  Q_UNUSED(loaded);
}

constexpr int kFadeMs = 150;
// Fixed for the spinner but a minimum for the error, so that a long message can still grow.
constexpr int kFaceHeight = 180;

}  // namespace

// The switcher is handed to the base as its child and fetched back with child(), so the cast for
// m_faces holds only while .child is a CrossFadeSwitcher.
AskAiDialog::AskAiDialog(const QString& text, const QString& category, double maxHeight, QWidget* parent)
    : AppDialog(
          {
              .title = QStringLiteral("Ask AI"),
              .subtitle = text,
              .icon = QStringLiteral("round/smart_toy"),
              .child = new CrossFadeSwitcher(nullptr, kFadeMs),
              .mode = AppDialogMode::autoMode,
              .dismissible = true,
              .scrollable = true,
              .width = 720,
              .maxHeight = maxHeight,
          },
          parent),
      m_state(new AskAiDialogState(text, category, this)),
      m_faces(static_cast<CrossFadeSwitcher*>(child())) {
  ensureAskAiIcons();
  setObjectName(QStringLiteral("ask-ai-dialog"));
  setActions({{.key = QStringLiteral("ask-ai-close"),
               .label = QStringLiteral("Close"),
               .onPressed = [this] { closeAppDialog(this); }}});
  // Connected before start(), so that a change reported during start() is not missed.
  connect(m_state, &AskAiDialogState::changed, this, &AskAiDialog::showState);
  showState();
  m_state->start();
}

void AskAiDialog::showState() {
  // Loading is asked first, so an error still held from an earlier try cannot hide the spinner.
  const Face face = m_state->isLoading() ? Face::loading : m_state->error() ? Face::error : Face::answer;
  // m_face begins as none, which is never derived above, so the first call always builds a face.
  // Faces read their text when built, so a signal that keeps the same face redraws nothing.
  if (face == m_face) return;
  m_face = face;
  switch (face) {
    case Face::loading: m_faces->setCurrent(loadingFace()); break;
    case Face::answer: m_faces->setCurrent(answerFace()); break;
    case Face::error: m_faces->setCurrent(errorFace()); break;
    case Face::none: break;
  }
  requestPlacement();
}

void AskAiDialog::requestPlacement() {
  // The route places the dialog again on a layout request: the answer's
  // height is known only once it has its width.
  QCoreApplication::postEvent(this, new QEvent(QEvent::LayoutRequest));
}

bool AskAiDialog::eventFilter(QObject* watched, QEvent* event) {
  // answerFace() installs this filter, as a new width can change the height of the wrapped answer.
  // The base class still gets the event and decides whether it is consumed.
  if (event->type() == QEvent::Resize) requestPlacement();
  return AppDialog::eventFilter(watched, event);
}

QWidget* AskAiDialog::loadingFace() const {
  auto* face = new QWidget();
  face->setObjectName(QStringLiteral("ask-ai-loading"));
  face->setFixedHeight(kFaceHeight);
  auto* layout = new QVBoxLayout(face);
  layout->addWidget(new ProgressRing(32, 3, AppColors::primary()), 0, Qt::AlignCenter);
  return face;
}

QWidget* AskAiDialog::answerFace() {
  // This face is also the one for a state with neither loading nor error, so a missing answer is
  // drawn as empty text.
  auto* view = new MarkdownText(m_state->answer().value_or(QString()),
                                TextStyles::body().withColor(AppColors::secondaryText()).withSize(14).withHeight(1.5),
                                AppColors::white(), Qt::AlignLeading);
  view->setObjectName(QStringLiteral("ask-ai-answer"));
  view->installEventFilter(this);
  return view;
}

QWidget* AskAiDialog::errorFace() {
  auto* face = new QWidget();
  face->setObjectName(QStringLiteral("ask-ai-error"));
  face->setMinimumHeight(kFaceHeight);
  auto* layout = new QVBoxLayout(face);
  layout->setSpacing(12);
  // Together with the stretch at the end this centres the group when the face is taller than its
  // content.
  layout->addStretch();
  layout->addWidget(new IconView(QStringLiteral("round/error"), AppColors::error(), 36), 0, Qt::AlignHCenter);
  auto* message = new TextView(QStringLiteral("Could not get an answer: ") + m_state->error().value_or(QString()),
                               TextStyles::body().withColor(AppColors::secondaryText()));
  message->setObjectName(QStringLiteral("ask-ai-error-text"));
  message->setWordWrap(true);
  message->setAlignment(Qt::AlignHCenter);
  layout->addWidget(message);
  auto* retry = new StyledButton(AppTheme::secondaryButtonStyle(), QStringLiteral("Try again"));
  retry->setObjectName(QStringLiteral("ask-ai-retry"));
  retry->setIconName(QStringLiteral("round/refresh"));
  // Goes straight to the state; the dialog itself changes face only through the changed signal.
  connect(retry, &StyledButton::clicked, m_state, &AskAiDialogState::retry);
  layout->addWidget(retry, 0, Qt::AlignHCenter);
  layout->addStretch();
  return face;
}
