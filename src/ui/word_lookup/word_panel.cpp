/*
 * Lays out the word panel once and afterwards only brings it up to date from its WordPanelState.
 * User actions go to the state, its changed() signal comes back to refresh(), and each refresh
 * method updates one part. The dictionary and tab areas are costly to build, so each remembers a
 * key of what it shows and is rebuilt only when that key differs. The panel's height follows its
 * content up to a limit, beyond which the body scrolls.
 */
#include "ui/word_lookup/word_panel.h"

#include "core/base/dialog_task.h"
#include "core/config/languages.h"
#include "ui/kit/app_dialog.h"
#include "ui/kit/cross_fade_switcher.h"
#include "ui/kit/glass_notification.h"
#include "ui/kit/progress_ring.h"
#include "ui/kit/styled_button.h"
#include "ui/theme/app_colors.h"
#include "ui/theme/app_theme.h"
#include "ui/theme/row_bands.h"
#include "ui/theme/text_styles.h"
#include "ui/word_lookup/ai_explanation_cards.h"
#include "ui/word_lookup/ai_rendering.h"
#include "ui/word_lookup/dictionary_definition_view.h"
#include "ui/word_lookup/word_lookup_icons.h"
#include "ui/word_lookup/word_panel_parts.h"

#include <QCoreApplication>
#include <QEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPainterPath>
#include <QPointer>
#include <QScrollArea>
#include <QScrollBar>
#include <QVBoxLayout>

#include <algorithm>

namespace {

constexpr int kSide = 20;

// The scrolling body. Its size hint is the scroll area's plain one, not its
// content's: the body takes whatever height the panel leaves it (the panel's
// own height comes from heightForWidth), and the content's hint made every
// wrapped text measure itself at three widths that are never shown.
class PanelBody final : public QScrollArea {
 public:
  QSize sizeHint() const override { return QAbstractScrollArea::sizeHint(); }
};

// The body's content. The scroll area reads its size hint for nothing more
// than a minimum it does not use (the content may shrink and grow), and a
// hint adjusted to the height for the hint's width measured every text
// again at a narrow width never shown: this one is the layout's plain hint.
class PanelBodyContent final : public QWidget {
 public:
  QSize sizeHint() const override {
    const QMargins margins = contentsMargins();
    // The layout's hint already includes the layout's own margins; those of the widget lie outside
    // it and are added here.
    return layout()->sizeHint() + QSize(margins.left() + margins.right(), margins.top() + margins.bottom());
  }
};

constexpr qreal kCornerRadius = 24;

// The switch has no default, so a compiler can point out a new kind that is not handled. Info, and
// any value outside the enumeration, ends at the last return.
GlassNotificationType notificationType(WordPanelNotice kind) {
  switch (kind) {
    case WordPanelNotice::success:
      return GlassNotificationType::success;
    case WordPanelNotice::error:
      return GlassNotificationType::error;
    case WordPanelNotice::info:
      break;
  }
  return GlassNotificationType::info;
}

// The "Save Word" dialog: the chosen header, or none.
DialogTask<std::optional<QString>> askForLabel(QPointer<QWidget> context, QString displayWord,
                                               std::optional<QString> sentence, LabelColors colors,
                                               std::optional<QString> selected) {
  // The panel may be gone by the time the dialog is wanted; the caller then gets the same answer
  // as for no choice.
  if (!context) co_return std::nullopt;
  auto* body = new WordSaveDialogBody(displayWord, sentence, colors, std::move(selected));
  auto* dialog = new AppDialog({.title = QCoreApplication::translate("WordPanel", "Save Word"),
                                .icon = QStringLiteral("round/bookmark_add"),
                                .child = body,
                                .mode = AppDialogMode::autoMode,
                                .dismissible = true,
                                .scrollable = true,
                                .width = 420});
  dialog->setObjectName(QStringLiteral("word_save_dialog"));
  // The button's callback outlives this statement and reads the body later, so it holds the body
  // weakly and takes a destroyed one as no choice.
  QPointer<WordSaveDialogBody> content(body);
  dialog->setActions({{.key = QStringLiteral("word_save_cancel"),
                       .label = QCoreApplication::translate("WordPanel", "Cancel"),
                       .onPressed = [dialog] { closeAppDialog(dialog); }},
                      {.key = QStringLiteral("word_save_confirm"),
                       .label = QCoreApplication::translate("WordPanel", "Save"),
                       .icon = QStringLiteral("filled/check"),
                       .onPressed =
                           [dialog, content] {
                             const std::optional<QString> choice = content ? content->choice() : std::nullopt;
                             // Without a choice the result is an invalid QVariant and not an empty
                             // string, so that "no header" cannot be taken for a header with an
                             // empty name.
                             closeAppDialog(dialog, choice ? QVariant(*choice) : QVariant());
                           },
                       .isPrimary = true}});
  auto shown = showAppDialog<QString>(context, dialog);
  co_return co_await shown;
}

}  // namespace

// The state is started only after the other constructor has connected its signals and set its
// seams, so that no change or notice from the first load is missed.
WordPanel::WordPanel(WordPanelArguments args, QWidget* parent)
    : WordPanel(new WordPanelState(std::move(args)), parent) {
  m_state->start();
}

// Takes a state made by the caller and does not start it; that is left to the caller.
WordPanel::WordPanel(WordPanelState* state, QWidget* parent) : QWidget(parent), m_state(state) {
  setObjectName(QStringLiteral("word_panel"));
  ensureWordLookupIcons();
  // The panel becomes the owner: the state is deleted with the panel's other children.
  m_state->setParent(this);
  QPointer<WordPanel> self(this);
  WordPanelSeams seams;
  // The state keeps this function, so it holds the panel weakly. If the panel is gone,
  // askForLabel() is still called, with a null context, because the state needs a task to wait
  // for; that task ends at once with no label.
  seams.showSaveDialog = [self](std::optional<QString> selected) {
    WordPanelState* state = self ? self->m_state : nullptr;
    if (!state) return askForLabel(nullptr, {}, {}, {}, {});
    return askForLabel(self.data(), state->_getDisplayWord(), state->arguments().sentence,
                       state->labelColors(), std::move(selected));
  };
  m_state->setSeams(std::move(seams));

  auto* column = new QVBoxLayout(this);
  column->setContentsMargins(0, 0, 0, 0);
  column->setSpacing(0);
  column->addWidget(new DragHandle);

  auto* header = new QWidget;
  header->setObjectName(QStringLiteral("word_panel_header"));
  auto* row = new QHBoxLayout(header);
  row->setContentsMargins(kSide, 0, kSide - 8, 8);
  row->setSpacing(10);
  m_word = new QLabel;
  m_word->setObjectName(QStringLiteral("word_panel_word"));
  m_word->setTextFormat(Qt::PlainText);
  m_word->setTextInteractionFlags(Qt::TextSelectableByMouse);
  m_word->setWordWrap(false);
  // A label that does not wrap asks for the full width of its text as its minimum. With 1 instead,
  // a long word is cut short in a narrow panel and does not push the bookmark button out of it.
  m_word->setMinimumWidth(1);
  row->addWidget(m_word, 0, Qt::AlignVCenter);
  m_badgeSlot = new QWidget;
  auto* badgeRow = new QHBoxLayout(m_badgeSlot);
  badgeRow->setContentsMargins(0, 0, 0, 0);
  row->addWidget(m_badgeSlot, 0, Qt::AlignVCenter);
  // The stretch takes up the spare width, which keeps the word and its badge at the left and the
  // bookmark at the right edge.
  row->addStretch(1);
  m_save = new SaveBookmarkButton;
  connect(m_save, &QAbstractButton::clicked, m_state, &WordPanelState::requestSave);
  row->addWidget(m_save, 0, Qt::AlignVCenter);
  column->addWidget(header);

  m_scroll = new PanelBody;
  m_scroll->setObjectName(QStringLiteral("word_panel_body"));
  m_scroll->setFrameShape(QFrame::NoFrame);
  m_scroll->setWidgetResizable(true);
  m_scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  m_scroll->setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
  m_scroll->viewport()->setAutoFillBackground(false);
  m_bodyContent = new PanelBodyContent;
  auto* body = new QVBoxLayout(m_bodyContent);
  body->setContentsMargins(kSide, 4, kSide, 24);
  body->setSpacing(16);
  auto* dictionary = new QWidget;
  dictionary->setObjectName(QStringLiteral("word_panel_dictionary"));
  m_dictionaryArea = new QVBoxLayout(dictionary);
  m_dictionaryArea->setContentsMargins(0, 0, 0, 0);
  body->addWidget(dictionary);
  m_askAi = _buildAiActions();
  body->addWidget(m_askAi);
  m_tabsSection = new QWidget;
  m_tabsSection->setObjectName(QStringLiteral("word_panel_tab_section"));
  auto* tabs = new QVBoxLayout(m_tabsSection);
  tabs->setContentsMargins(0, 0, 0, 0);
  tabs->setSpacing(12);
  m_tabSwitch = new WordPanelTabSwitch(m_state->selectedTab());
  connect(m_tabSwitch, &WordPanelTabSwitch::tabSelected, m_state, &WordPanelState::selectTab);
  tabs->addWidget(m_tabSwitch);
  m_tabContent = new CrossFadeSwitcher;
  tabs->addWidget(m_tabContent);
  // Hidden from the start: refreshTabs() reads this as the first showing.
  m_tabsSection->hide();
  body->addWidget(m_tabsSection);
  // Takes up the height left over when the body is taller than its content, so the sections stay
  // at the top and are not spread apart.
  body->addStretch(1);
  m_scroll->setWidget(m_bodyContent);
  // setWidget turns the fill on; the panel's own backdrop shows through.
  m_bodyContent->setAutoFillBackground(false);
  // Lets eventFilter() see when the content's layout changes.
  m_bodyContent->installEventFilter(this);
  connect(m_scroll->verticalScrollBar(), &QScrollBar::valueChanged, m_state,
          &WordPanelState::setScrollPosition);
  // The body must stay the last item of the column and the only one that stretches:
  // heightForWidth() counts every item before the last as fixed height.
  column->addWidget(m_scroll, 1);

  connect(m_state, &WordPanelState::changed, this, &WordPanel::refresh);
  connect(m_state, &WordPanelState::noticeRequested, this,
          [this](const QString& message, WordPanelNotice kind) {
            GlassNotification::show(this, message, GlassNotificationOptions{.type = notificationType(kind)});
          });
  // Fills the panel from the state as it is now, since the state may have changed before the
  // signals were connected.
  refresh();
}

// The state is a child, so it is deleted only by the base class destructor, after this class's own
// members are gone.
WordPanel::~WordPanel() {
  // The state's late answers must not redraw half-destroyed views.
  disconnect(m_state, nullptr, this, nullptr);
}

void WordPanel::setArguments(WordPanelArguments args) { m_state->setArguments(std::move(args)); }

QWidget* WordPanel::tabContent() const {
  // The switcher can still hold an earlier view while its section is hidden, so that view is not
  // reported. isHidden() looks at the section's own flag and so gives the right answer even before
  // the panel itself is on screen.
  return m_tabsSection->isHidden() ? nullptr : m_tabContent->current();
}

// Runs on every change of the state, whatever it was. The feedback comes after the tabs, because
// refreshTabs() may replace the row of buttons. The geometry is updated last, as the new content
// can need another height.
void WordPanel::refresh() {
  refreshHeader();
  refreshDictionary();
  refreshAiActions();
  refreshTabs();
  refreshFeedback();
  updateGeometry();
}

void WordPanel::refreshHeader() {
  const QString study = m_state->studyLanguage();
  const TextStyle style =
      aiLanguageTextStyle(study, TextStyles::headlineSmall().bold().withColor(AppColors::white()));
  m_word->setFont(style.font());
  QPalette palette = m_word->palette();
  palette.setColor(QPalette::WindowText, AppColors::white());
  m_word->setPalette(palette);
  m_word->setLayoutDirection(languageDirection(study));
  m_word->setText(m_state->_getDisplayWord());

  const bool badged = m_state->_isPartOfMwe();
  const MweBadge badge = m_state->_getMweInfo();
  const QString key = badged ? badge.text : QString();
  // The badge is rebuilt only when its text changes; an empty key stands for no badge. Deleting
  // the old view also takes it out of the slot's layout.
  if (key != m_badgeKey) {
    m_badgeKey = key;
    delete m_badge;
    m_badge = nullptr;
    if (badged) {
      m_badge = new MweBadgeView(badge);
      m_badgeSlot->layout()->addWidget(m_badge);
    }
    m_badgeSlot->setVisible(badged);
  }
  m_save->setSaved(m_state->isSaved(), QColor::fromRgba(m_state->_getLabelColor(m_state->selectedLabel())));
}

// Rebuilds the dictionary area when its key changes. With request 3 the key goes from "1|0|0|3"
// while loading to "0|1|0|3" with a result. The result's content is not part of the key, so a
// different result has to come with a new request id to be shown. The first call finds an empty
// key and builds the area.
void WordPanel::refreshDictionary() {
  const QString key = QStringLiteral("%1|%2|%3|%4")
                          .arg(int(m_state->isLoadingDictionary()))
                          .arg(int(m_state->dictionaryResult().has_value()))
                          .arg(int(m_state->dictionaryError().has_value()))
                          .arg(m_state->dictionaryRequestId());
  if (key == m_dictionaryKey) return;
  m_dictionaryKey = key;
  delete m_dictionaryView;
  m_dictionaryView = buildDictionarySection();
  m_dictionaryArea->addWidget(m_dictionaryView);
}

// Loading is tested first, so a result or error still held from before does not show during a new
// lookup. Then a result wins over an error, and with neither the card says that there is no entry.
QWidget* WordPanel::buildDictionarySection() const {
  if (m_state->isLoadingDictionary())
    return buildSpinner(QStringLiteral("word_panel_dictionary_loading"), m_dictionaryArea->parentWidget());
  // Made inside the area that shows it (see DictionaryDefinitionView).
  QWidget* area = m_dictionaryArea->parentWidget();
  if (const auto& result = m_state->dictionaryResult()) return new DictionaryDefinitionView(*result, area);
  const bool failed = m_state->dictionaryError().has_value();
  // The failure's own text is never shown.
  auto* card =
      new AiSectionCard(AiAccents::unavailable(),
                        failed ? QStringLiteral("filled/cloud_off") : QStringLiteral("round/search_off"),
                        failed ? tr("Wiktionary unavailable") : tr("No Wiktionary entry"), nullptr, area);
  card->setObjectName(failed ? QStringLiteral("word_panel_unavailable")
                             : QStringLiteral("word_panel_no_entry"));
  card->body()->addWidget(
      aiPlainLabel(failed ? tr("The dictionary could not be reached. You can still use Ask AI below.")
                          : tr("Try Ask AI for this word or phrase."),
                   TextStyles::bodyMedium().withColor(AppColors::secondaryText())));
  return card;
}

void WordPanel::refreshTabs() {
  const bool shown = m_state->showsTabs();
  if (!shown) {
    m_tabsSection->hide();
    // With the key cleared, the tabs are built anew when they appear again, even if the data is
    // the same.
    m_tabsKey.clear();
    // Without a row, refreshFeedback() has nothing to do while the tabs are hidden.
    m_feedbackRow = nullptr;
    return;
  }
  // Read before show(), which would always make it false.
  const bool wasHidden = m_tabsSection->isHidden();
  m_tabsSection->show();
  m_tabSwitch->setSelected(m_state->selectedTab());
  const auto dumpOf = [](const std::optional<Json>& map) {
    // A bare "-" is not valid JSON, so a missing map cannot be confused with the dump of a present
    // one.
    return map ? QString::fromUtf8(json::dump(*map)) : QStringLiteral("-");
  };
  // The key contains the whole data of the selected tab, so any change in it rebuilds the view,
  // while new data for the other tab does not. The four texts go through a single arg() call,
  // which replaces them in one pass: a "%7" inside the JSON stays text and is not taken for a
  // place to fill.
  const QString key =
      QStringLiteral("%1|%2|%3|%4|%5|%6|%7")
          .arg(m_state->selectedTab())
          .arg(int(m_state->isLoadingDefinition()))
          .arg(int(m_state->isLoadingTranslation()))
          .arg(m_state->studyLanguage(), m_state->translationLanguage(),
               dumpOf(m_state->selectedTab() == WordPanelState::kTranslationTab ? m_state->translationData()
                                                                                : m_state->definitionData()),
               m_state->arguments().word);
  if (key == m_tabsKey) return;
  m_tabsKey = key;
  // Only a change between contents already on display passes true here; the first content after
  // the section was hidden passes false.
  m_tabContent->setCurrent(buildTabContent(), !wasHidden);
}

// Makes the one button that serves all the AI actions. Its text, icon and loading state come from
// refreshAiActions(), and a click goes to the state, which knows the current mode.
StyledButton* WordPanel::_buildAiActions() {
  auto* button = new StyledButton(AppTheme::primaryButtonStyle());
  button->setObjectName(QStringLiteral("word-panel-ask-ai"));
  button->setFixedButtonHeight(48);
  button->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
  button->setRingColor(AppColors::white());
  connect(button, &QAbstractButton::clicked, m_state, &WordPanelState::pressAiAction);
  return button;
}

void WordPanel::refreshAiActions() {
  switch (m_state->aiActionMode()) {
    case AiActionMode::asking:
      m_askAi->setText(tr("Asking AI..."));
      m_askAi->setIconName(QString());
      m_askAi->setLoading(true);
      // Returns before the setEnabled(true) below, which is meant only for the two modes that
      // accept a press.
      return;
    case AiActionMode::importResponse:
      m_askAi->setLoading(false);
      m_askAi->setText(tr("Import copied response"));
      m_askAi->setIconName(QStringLiteral("round/content_paste"));
      break;
    case AiActionMode::askAi:
      m_askAi->setLoading(false);
      m_askAi->setText(tr("Ask AI"));
      m_askAi->setIconName(QStringLiteral("round/smart_toy"));
      break;
  }
  m_askAi->setEnabled(true);
}

QWidget* WordPanel::buildTabContent() {
  // The old row belongs to the view about to be replaced. It is forgotten first, because the
  // spinner and the empty state have no row and would otherwise leave the pointer to the old one
  // in place.
  m_feedbackRow = nullptr;
  const bool translation = m_state->selectedTab() == WordPanelState::kTranslationTab;
  const std::optional<Json>& map = translation ? m_state->translationData() : m_state->definitionData();
  const bool loading = translation ? m_state->isLoadingTranslation() : m_state->isLoadingDefinition();
  // Each view is made inside the switcher that shows it.
  QWidget* host = m_tabContent;
  // The spinner is for a first load only. If data is already there while a new load runs, the card
  // stays on display.
  if (!map && loading) return buildSpinner(QStringLiteral("word_panel_tab_loading"), host);
  if (!map) {
    return translation
               ? buildAiEmptyState(QStringLiteral("filled/translate"), tr("No translation available"), host)
               : buildAiEmptyState(QStringLiteral("filled/book"), tr("No definition available"), host);
  }
  const QString& word = m_state->arguments().word;
  if (translation) {
    return buildAiTranslationCard(*map, m_state->studyLanguage(), m_state->translationLanguage(), word,
                                  _buildFeedbackButtons(*map), host, AiQuoteTone::grey);
  }
  return buildAiDefinitionCard(*map, m_state->studyLanguage(), word, _buildFeedbackButtons(*map), host,
                               AiQuoteTone::grey);
}

// Makes the rating row for the card and remembers it with its map, so that refreshFeedback() can
// update it later without rebuilding the card. Data without an id, or with a null one, cannot be
// rated and gets no row.
QWidget* WordPanel::_buildFeedbackButtons(const Json& map) {
  m_feedbackRow = nullptr;
  const Json* id = json::find(map, "id");
  if (!id || id->is_null()) return nullptr;
  auto* row = new AiFeedbackRow;
  m_feedbackRow = row;
  m_feedbackMap = map;
  // The map as built: its id is the result that the buttons rate.
  connect(row, &AiFeedbackRow::rated, m_state,
          [state = m_state, map](const QString& rating) { state->submitFeedback(map, rating); });
  // A rebuilt card shows at once a rating given earlier, or one still being sent.
  row->setRating(m_state->ratingOf(map), m_state->isRatingInFlight(map));
  return row;
}

// A rating is not part of the tab's key, so a change in it does not rebuild the card; this passes
// it to the existing row. The remembered map is used and not the state's current one, since the
// row rates the map it was built from.
void WordPanel::refreshFeedback() {
  if (m_feedbackRow)
    m_feedbackRow->setRating(m_state->ratingOf(m_feedbackMap), m_state->isRatingInFlight(m_feedbackMap));
}

QWidget* WordPanel::buildSpinner(const QString& name, QWidget* parent) const {
  auto* box = new QWidget(parent);
  box->setObjectName(name);
  auto* row = new QHBoxLayout(box);
  row->setContentsMargins(0, 24, 0, 24);
  row->addWidget(new ProgressRing(28, 3, AppColors::primary()), 0, Qt::AlignCenter);
  return box;
}

int WordPanel::maxHeight() const {
  const QWidget* top = window();
  // A panel that is itself the window must not be measured by its own height, which would make the
  // limit depend on the result. 800 stands in for that case.
  const int available = top && top != this ? top->height() : 800;
  return static_cast<int>(available * kMaxHeightFactor);
}

// The height is that of the fixed parts plus the body's content at this width, but no more than
// maxHeight(). With 70 fixed and 300 of content it is 370; with 900 of content and a limit of 700
// it is 700, and the body scrolls. The column has no margins or spacing, so the items' heights add
// up without gaps.
int WordPanel::heightForWidth(int width) const {
  int fixed = 0;
  // The handle and the header; the body is the last item.
  for (int i = 0; i < layout()->count() - 1; ++i) fixed += layout()->itemAt(i)->sizeHint().height();
  QLayout* body = m_bodyContent->layout();
  const int natural =
      body->hasHeightForWidth() ? body->totalHeightForWidth(width) : body->totalSizeHint().height();
  return std::min(fixed + natural, maxHeight());
}

QSize WordPanel::sizeHint() const {
  // Fills a narrow parent and stops at 640 in a wide one: a parent of 390 gives 390, one of 1200
  // gives 640. The height is worked out for that same width.
  const int width = parentWidget() ? std::min(parentWidget()->width(), 640) : 640;
  return QSize(width, heightForWidth(width));
}

bool WordPanel::eventFilter(QObject* watched, QEvent* event) {
  // The body's own changes of size pass to the sheet, which places the panel
  // again at its new height.
  if (watched == m_bodyContent && event->type() == QEvent::LayoutRequest) {
    // Posted, not sent, so the content handles its own request before the panel's is delivered.
    // The filter does not consume the event, and the content's layout still receives it.
    QCoreApplication::postEvent(this, new QEvent(QEvent::LayoutRequest));
  }
  return QWidget::eventFilter(watched, event);
}

void WordPanel::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  painter.setRenderHint(QPainter::Antialiasing);
  const QRectF area = rect();
  QPainterPath path;
  path.moveTo(area.left(), area.bottom() + 1);
  path.lineTo(area.left(), area.top() + kCornerRadius);
  // Angles run counter-clockwise from three o'clock, so starting at 180 with a sweep of -90 goes
  // clockwise from the left side to the top. Only the two upper corners are rounded.
  path.arcTo(QRectF(area.left(), area.top(), 2 * kCornerRadius, 2 * kCornerRadius), 180, -90);
  path.lineTo(area.right() + 1 - kCornerRadius, area.top());
  path.arcTo(QRectF(area.right() + 1 - 2 * kCornerRadius, area.top(), 2 * kCornerRadius, 2 * kCornerRadius),
             90, -90);
  path.lineTo(area.right() + 1, area.bottom() + 1);
  path.closeSubpath();
  const QPen edge(AppColors::hairline(), 1);
  const QColor fill = AppColors::withOpacity(AppColors::deepSurface(), 0.94);
  const auto whole = [&] {
    painter.setPen(edge);
    painter.setBrush(fill);
    painter.drawPath(path);
  };
  // Between the corners and the bottom edge the backdrop is straight: a
  // filled band and its two side edges (see paintTallBox).
  paintTallBox(painter, rect(), static_cast<int>(kCornerRadius) + 2, whole, [&](const QRect& band) {
    // The fill lets 6 % of the backdrop through, so a strip filled twice would show as a denser
    // line, at over 99 % instead of 94 %. Each band therefore fills just its own rectangle.
    painter.fillRect(band, fill);
    painter.setClipRect(band, Qt::IntersectClip);
    painter.setPen(edge);
    for (const qreal x : {area.left(), area.right() + 1}) {
      // The line runs past both ends of the band and the clip cuts it there, so its soft ends do
      // not show as gaps where two bands meet.
      painter.drawLine(QPointF(x, band.top() - 1), QPointF(x, band.bottom() + 2));
    }
  });
}
