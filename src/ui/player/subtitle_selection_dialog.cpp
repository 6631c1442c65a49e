/*
 * Draws the player's dialog for adding subtitles and turns its outcome into an answer the caller
 * can await. show() builds the dialog, starts the model and waits for the close. The model holds
 * the state: on its changed signal refresh() throws the current view away and builds a chooser or
 * a processing view from scratch, so the widgets keep no state of their own. Taps and buttons call
 * back into the model, and its finished signal closes the dialog with the result type packed as an
 * int.
 */
#include "ui/player/subtitle_selection_dialog.h"

#include "core/base/json.h"
#include "ui/kit/decorated_box.h"
#include "ui/kit/glass_notification.h"
#include "ui/kit/hover_click_widget.h"
#include "ui/kit/icon_view.h"
#include "ui/kit/progress_ring.h"
#include "ui/kit/text_view.h"
#include "ui/player/player_icons.h"
#include "ui/player/subtitle_selection_model.h"
#include "ui/theme/app_colors.h"
#include "ui/theme/material_colors.h"
#include "ui/theme/text_styles.h"

#include <QGraphicsOpacityEffect>
#include <QHBoxLayout>
#include <QPainter>
#include <QVBoxLayout>

#include <string>

namespace {

constexpr double kChooserWidth = 500;
constexpr double kProcessingWidth = 520;

// Holds the one replacement for show() that the whole process shares. Being a static, it stays in
// force for later dialogs until setShowForTesting() is given another function or an empty one.
SubtitleSelectionDialog::ShowFunction& showOverride() {
  static SubtitleSelectionDialog::ShowFunction function;
  return function;
}

// Gives an empty string when the track is no object, lacks the key or holds something other than a
// string there, so callers need only test isEmpty().
QString trackText(const Json& track, const char* key) {
  const auto it = track.is_object() ? track.find(key) : track.end();
  if (it == track.end() || !it->is_string()) return {};
  return QString::fromStdString(it->get<std::string>());
}

// The view has no parent yet; the layout it is added to gives it one. An empty name leaves the
// object name unset.
TextView* plainText(const QString& text, const TextStyle& style, const QString& name = {}) {
  auto* view = new TextView(text, style);
  view->setWordWrap(true);
  if (!name.isEmpty()) view->setObjectName(name);
  return view;
}

// A tinted box with an icon and a text: the empty-list note, the error.
QWidget* noticeBox(const QString& name, const QString& icon, const QColor& tint, const QString& text) {
  // Fill and border come from the same tint, at 10% and 30% opacity. The text gets the box's name
  // plus a suffix, so "subtitle-selection-error" holds "subtitle-selection-error-text".
  BoxDecoration decoration;
  decoration.radius = 8;
  decoration.color = AppColors::withOpacity(tint, 0.1);
  decoration.border = BorderSide{AppColors::withOpacity(tint, 0.3), 1};
  auto* box = new DecoratedBox(decoration);
  box->setObjectName(name);
  auto* row = new QHBoxLayout(box);
  row->setContentsMargins(12, 12, 12, 12);
  row->setSpacing(8);
  row->addWidget(new IconView(icon, tint, 20), 0, Qt::AlignTop);
  row->addWidget(plainText(text, TextStyles::body().withColor(tint), name + QStringLiteral("-text")), 1);
  return box;
}

// The background of one track row, which takes hover and activation only when the track can be
// extracted now. The flag is fixed at construction; a change of state reaches the card because
// refresh() builds a new one.
class TrackCard final : public HoverClickWidget {
 public:
  explicit TrackCard(bool tappable) : m_tappable(tappable) {
    setActivatable(tappable);
    setCursor(tappable ? Qt::PointingHandCursor : Qt::ArrowCursor);
  }

 protected:
  void paintEvent(QPaintEvent*) override {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(QPen(AppColors::hairline(), 1));
    painter.setBrush(m_tappable && isHovered() ? AppColors::hairline()
                                               : AppColors::withOpacity(AppColors::white(), 0.05));
    // The 1 px pen is centred on the path, so the half-pixel inset keeps the stroke inside the
    // widget: at a width of 300 the path runs from 0.5 to 299.5 and the line covers whole pixels
    // at both edges.
    painter.drawRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), 12, 12);
  }

 private:
  bool m_tappable;
};

}  // namespace

// The lambda runs before the base class is built, so it uses only the arguments and must not touch
// members. The empty body it makes is later reached through child() and filled by refresh(). The
// model is a QObject child of the dialog and is deleted with it.
SubtitleSelectionDialog::SubtitleSelectionDialog(Video video, bool replace, bool hasExisting,
                                                 HeldIds heldTranscripts, QWidget* parent)
    : AppDialog(
          [&] {
            ensurePlayerIcons();
            auto* body = new QWidget;
            return Params{
                .title = QStringLiteral("Add Subtitles"),
                .subtitle = replace && hasExisting ? QStringLiteral("Replace existing subtitles") : QString(),
                .icon = QStringLiteral("subtitles"),
                .child = body,
                .dismissible = false,
                .scrollable = true,
                .width = kChooserWidth};
          }(),
          parent),
      m_model(new SubtitleSelectionModel(std::move(video), replace, hasExisting, std::move(heldTranscripts),
                                         this)) {
  setObjectName(QStringLiteral("subtitle-selection-dialog"));
  m_holder = new QVBoxLayout(child());
  m_holder->setContentsMargins(0, 0, 0, 0);
  // The signals are connected here while the model is still idle; show() calls start() only after
  // construction, so no change is missed.
  connect(m_model, &SubtitleSelectionModel::changed, this, &SubtitleSelectionDialog::refresh);
  connect(m_model, &SubtitleSelectionModel::notify, this, [this](const QString& message) {
    GlassNotification::show(this, message, GlassNotificationType::error);
  });
  connect(m_model, &SubtitleSelectionModel::finished, this,
          [this](std::optional<SubtitleSelectionResult> result) {
            // A finish without a result closes with an invalid QVariant, which keeps a cancel
            // apart from a skip, whose value is 2.
            closeAppDialog(this, result ? QVariant(static_cast<int>(result->type)) : QVariant());
          });
  refresh();
}

SubtitleSelectionDialog::~SubtitleSelectionDialog() = default;

// Runs once from the constructor, when there is no view to remove, and then on each change of the
// model. Title, subtitle, actions and width are set in both branches, because the dialog can go
// from processing back to the chooser after a failure.
void SubtitleSelectionDialog::refresh() {
  const SubtitleSelectionModel& model = *m_model;
  if (m_view) {
    // The old view leaves the dialog at once but is deleted later: a tap on a card can lead here
    // while that card is still emitting clicked, and deleting it on the spot would destroy the
    // sender under its own signal.
    m_view->hide();
    m_view->setParent(nullptr);
    m_view->deleteLater();
  }
  if (model.isProcessing()) {
    setTitle(QStringLiteral("Processing subtitles"));
    setSubtitle(QString());
    // No buttons are offered while the subtitle is being stored.
    setActions({});
    setWidth(kProcessingWidth);
    m_view = buildProcessing();
  } else {
    setTitle(QStringLiteral("Add Subtitles"));
    setSubtitle(model.replace() && model.hasExisting() ? QStringLiteral("Replace existing subtitles")
                                                       : QString());
    setWidth(kChooserWidth);
    const bool enabled = !model.isBusy();
    // The handlers are kept by the dialog's actions, so they hold a QPointer, which turns null
    // once the model is deleted.
    QPointer<SubtitleSelectionModel> target(m_model);
    AppDialogAction upload{.key = QStringLiteral("subtitle-selection-upload"),
                           .label = QStringLiteral("Select from Local File"),
                           .icon = QStringLiteral("folder"),
                           .isLeading = true};
    AppDialogAction secondary{.key = QStringLiteral("subtitle-selection-secondary"),
                              .label = model.secondaryLabel()};
    // While the model is busy both buttons stay in place but get no handler.
    if (enabled) {
      upload.onPressed = [target] {
        if (target) target->upload();
      };
      secondary.onPressed = [target] {
        if (target) target->pressSecondary();
      };
    }
    setActions({upload, secondary});
    m_view = buildChooser();
  }
  m_holder->addWidget(m_view);
}

// Builds the chooser from the model's present state. The embedded section appears for a local
// video only; the error note stands below it and does not depend on it.
QWidget* SubtitleSelectionDialog::buildChooser() {
  const SubtitleSelectionModel& model = *m_model;
  auto* view = new QWidget;
  view->setObjectName(QStringLiteral("subtitle-selection-chooser"));
  auto* column = new QVBoxLayout(view);
  column->setContentsMargins(0, 0, 0, 0);
  column->setSpacing(12);
  if (model.video().isLocal()) {
    column->addWidget(plainText(QStringLiteral("Embedded Subtitles"), TextStyles::heading(),
                                QStringLiteral("subtitle-selection-embedded")));
    // Detection is tested before the empty list, since the list is also empty while detection
    // still runs and the note would then deny tracks not yet looked for.
    if (model.isDetecting()) {
      auto* ring = new ProgressRing(28, 3, MaterialColors::blueAccent());
      ring->setObjectName(QStringLiteral("subtitle-selection-detecting"));
      column->addWidget(ring, 0, Qt::AlignHCenter);
    } else if (model.tracks().isEmpty()) {
      column->addWidget(noticeBox(QStringLiteral("subtitle-selection-no-tracks"),
                                  QStringLiteral("round/info"), AppColors::info(),
                                  QStringLiteral("No embedded subtitles found in this video")));
    } else {
      // The index in the model's list serves as the card's position and goes back to extract()
      // unchanged, so the cards must keep the list's order.
      for (int i = 0; i < model.tracks().size(); ++i) column->addWidget(buildTrackCard(i));
    }
  }
  if (model.errorMessage()) {
    column->addWidget(noticeBox(QStringLiteral("subtitle-selection-error"), QStringLiteral("error_outline"),
                                AppColors::error(), *model.errorMessage()));
  }
  column->addStretch(1);
  return view;
}

// Builds one of three forms of card: dimmed and blocked for an image-based codec, with a progress
// ring while the model is busy, or tappable with an arrow. Only the last is connected to the
// model.
QWidget* SubtitleSelectionDialog::buildTrackCard(int position) {
  const SubtitleSelectionModel& model = *m_model;
  const Json& track = model.tracks()[position];
  const QString codec = trackText(track, "codec");
  const QString language = trackText(track, "language");
  const bool imageBased = SubtitleTrackSelector::isImageBasedSubtitle(codec);
  auto* card = new TrackCard(!imageBased && !model.isBusy());
  card->setObjectName(QStringLiteral("subtitle_track_%1").arg(position));
  auto* row = new QHBoxLayout(card);
  row->setContentsMargins(12, 12, 12, 12);
  row->setSpacing(12);
  row->addWidget(imageBased
                     ? new IconView(QStringLiteral("image_not_supported"), MaterialColors::orange(), 24)
                     : new IconView(QStringLiteral("closed_caption"), MaterialColors::blueAccent(), 24));
  auto* texts = new QVBoxLayout;
  texts->setSpacing(2);
  // The heading falls back from the track's title to its language and then to its number counted
  // from 1, so position 0 without either reads "Track 1".
  QString title = trackText(track, "title");
  if (title.isEmpty()) title = language;
  if (title.isEmpty()) title = QStringLiteral("Track %1").arg(position + 1);
  texts->addWidget(plainText(title, TextStyles::heading().withSize(14), card->objectName() + "_title"));
  // A language of "Unknown" gets no line of its own, though it can still serve as the heading
  // above.
  if (!language.isEmpty() && language != QLatin1String("Unknown")) {
    texts->addWidget(plainText(QStringLiteral("Language: ") + language, TextStyles::caption(),
                               card->objectName() + "_language"));
  }
  if (!codec.isEmpty()) {
    texts->addWidget(
        plainText(QStringLiteral("Codec: ") + codec, TextStyles::caption(), card->objectName() + "_codec"));
  }
  if (imageBased) {
    texts->addWidget(plainText(QStringLiteral("Image-based (cannot extract)"),
                               TextStyles::caption().withColor(MaterialColors::orange()),
                               card->objectName() + "_warning"));
  }
  row->addLayout(texts, 1);
  if (imageBased) {
    row->addWidget(new IconView(QStringLiteral("block"), MaterialColors::grey(), 20));
    auto* dim = new QGraphicsOpacityEffect(card);
    dim->setOpacity(0.5);
    // The card takes ownership of the effect, which dims its icons and texts along with the
    // background.
    card->setGraphicsEffect(dim);
  } else if (model.isBusy()) {
    // The busy state belongs to the model, not to one track, so each extractable card shows a
    // ring, not just the tapped one.
    row->addWidget(new ProgressRing(16, 2, MaterialColors::blueAccent()));
  } else {
    row->addWidget(new IconView(QStringLiteral("arrow_forward_ios"), MaterialColors::grey(), 16));
    QPointer<SubtitleSelectionModel> target(m_model);
    connect(card, &HoverClickWidget::clicked, this, [target, position] {
      if (target) target->extract(position);
    });
  }
  return card;
}

// Shows the model's message as it was when the view was built; a new message needs another changed
// signal to appear.
QWidget* SubtitleSelectionDialog::buildProcessing() {
  auto* view = new QWidget;
  view->setObjectName(QStringLiteral("subtitle-selection-processing"));
  auto* column = new QVBoxLayout(view);
  column->setContentsMargins(0, 16, 0, 16);
  column->setSpacing(16);
  column->addWidget(new ProgressRing(40, 4, MaterialColors::blueAccent()), 0, Qt::AlignHCenter);
  auto* message = plainText(m_model->processingMessage(), TextStyles::heading(),
                            QStringLiteral("subtitle-selection-processing-message"));
  message->setAlignment(Qt::AlignHCenter);
  column->addWidget(message);
  auto* note = plainText(QStringLiteral("This may take a moment..."), TextStyles::body());
  note->setAlignment(Qt::AlignHCenter);
  column->addWidget(note);
  return view;
}

// Gives nullopt for a cancel and a result otherwise. A replacement set for tests takes over
// completely: no dialog or model is made then.
DialogTask<std::optional<SubtitleSelectionResult>> SubtitleSelectionDialog::show(QWidget* context,
                                                                                 Video video, bool replace,
                                                                                 bool hasExisting,
                                                                                 HeldIds heldTranscripts) {
  if (showOverride()) {
    auto answered =
        showOverride()(context, std::move(video), replace, hasExisting, std::move(heldTranscripts));
    co_return co_await answered;
  }
  auto* dialog =
      new SubtitleSelectionDialog(std::move(video), replace, hasExisting, std::move(heldTranscripts));
  // Started after the constructor has connected the signals and before the dialog is shown, so
  // detection is already under way when it appears.
  dialog->model().start();
  auto shown = showAppDialog<int>(context, dialog, false);
  const std::optional<int> answer = co_await shown;
  // Tests whether there is an answer, not its value: uploaded is 0 and must not be taken for a
  // cancel. The cast back relies on the same enum values the finished handler packed.
  if (!answer) co_return std::nullopt;
  co_return SubtitleSelectionResult{static_cast<SubtitleSelectionType>(*answer)};
}

void SubtitleSelectionDialog::setShowForTesting(ShowFunction function) {
  showOverride() = std::move(function);
}
