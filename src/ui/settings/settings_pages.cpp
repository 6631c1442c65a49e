/*
 * Builds the subtitles, storage, languages and AI pages on one scrolling frame,
 * SettingsScrollPage, which holds an optional header above a replaceable body. The pages keep no
 * settings of their own: clicks and choices go to the shared LabelSettingsViewModel, and refresh()
 * reads its state back into the widgets. Each constructor builds its fixed parts first and calls
 * refresh() last, because refresh() uses the members created before it. Storage and AI usage pass
 * through loading, failure and loaded states, so those parts are torn down and rebuilt, guarded by
 * a text key of what is on show.
 */
#include "ui/settings/settings_pages.h"

#include "core/config/languages.h"
#include "core/settings/storage_state.h"
#include "ui/kit/flow_layout.h"
#include "ui/kit/icon_button.h"
#include "ui/kit/icon_view.h"
#include "ui/kit/language_dropdown.h"
#include "ui/kit/progress_ring.h"
#include "ui/kit/styled_button.h"
#include "ui/kit/text_view.h"
#include "ui/kit/toggle_switch.h"
#include "ui/settings/label_settings_view_model.h"
#include "ui/settings/settings_widgets.h"
#include "ui/theme/app_colors.h"
#include "ui/theme/app_theme.h"
#include "ui/theme/text_styles.h"

#include <QHBoxLayout>
#include <QPainter>
#include <QScrollArea>
#include <QVBoxLayout>

namespace {

// The quota bar: a 12-pixel track filled to the share used.
class QuotaBar final : public QWidget {
 public:
  // The share is fixed for the life of the bar; a changed quota gets a new bar when StoragePage
  // rebuilds its card. It is a fraction, not a percentage: 0.25 on a bar 200 pixels wide fills 50.
  QuotaBar(double progress, const QColor& color) : m_progress(progress), m_color(color) {
    setObjectName(QStringLiteral("storage-progress"));
    setFixedHeight(12);
  }
  double progress() const { return m_progress; }

 protected:
  void paintEvent(QPaintEvent*) override {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);
    painter.setBrush(AppColors::withOpacity(AppColors::white(), 0.1));
    painter.drawRoundedRect(rect(), 6, 6);
    // With nothing used the bare track is left, with no coloured end showing.
    if (m_progress <= 0) return;
    painter.setBrush(m_color);
    painter.drawRoundedRect(QRectF(0, 0, width() * m_progress, height()), 6, 6);
  }

 private:
  double m_progress;
  QColor m_color;
};

// The switch has no default, so a compiler can warn when a level is added. The normal level leaves
// the switch and takes the primary colour.
QColor stateColor(StorageLevel level) {
  switch (level) {
    case StorageLevel::full:
      return AppColors::error();
    case StorageLevel::high:
      return AppColors::warning();
    case StorageLevel::normal:
      break;
  }
  return AppColors::primary();
}

// Keeps the order of the language table. `current` is compared with each code on the way, so that
// a code the table lacks can be added at the end, with the code as its own name; an empty code
// adds nothing.
QList<DropdownEntry> languageEntries(const QString& current) {
  QList<DropdownEntry> entries;
  bool known = false;
  for (const auto& option : languageOptions()) {
    entries.append({option.code, option.name});
    known = known || option.code == current;
  }
  // A code outside the table stays what it is rather than showing blank.
  if (!known && !current.isEmpty()) entries.append({current, current});
  return entries;
}

}  // namespace

// Nests the scroll area, a canvas with the margins, the content with the optional width limit, and
// the column. The column starts with just the body holder in it; subclasses insert their header at
// index 0, above it.
SettingsScrollPage::SettingsScrollPage(std::optional<int> maxWidth, QWidget* parent) : QWidget(parent) {
  auto* outer = new QVBoxLayout(this);
  outer->setContentsMargins(0, 0, 0, 0);
  m_scroll = new QScrollArea;
  // The canvas follows the width of the viewport, so the content is laid out to fit and no
  // sideways scrolling is needed.
  m_scroll->setWidgetResizable(true);
  m_scroll->setFrameShape(QFrame::NoFrame);
  m_scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  m_scroll->viewport()->setAutoFillBackground(false);
  auto* canvas = new QWidget;
  auto* row = new QHBoxLayout(canvas);
  row->setContentsMargins(24, 24, 24, 24);
  auto* content = new QWidget;
  if (maxWidth) content->setMaximumWidth(*maxWidth);
  m_column = new QVBoxLayout(content);
  m_column->setContentsMargins(0, 0, 0, 0);
  m_column->setSpacing(24);
  if (maxWidth) row->addStretch();
  // The content outweighs the two stretches until it reaches its maximum, and what is left is
  // split between them. With 952 pixels inside the margins and a limit of 720, each side gets 116.
  // Without a limit there are no stretches and the content takes the full width.
  row->addWidget(content, maxWidth ? 100 : 1);
  if (maxWidth) row->addStretch();
  m_scroll->setWidget(canvas);
  // setWidget fills the content's background; the cards sit on the page.
  canvas->setAutoFillBackground(false);
  outer->addWidget(m_scroll);
  // The body has its own holder so that it can be emptied without touching the header. The stretch
  // of 1 below hands it the spare height, which lets a spinner or a failure message sit in the
  // middle of the page.
  auto* bodyHolder = new QWidget;
  m_body = new QVBoxLayout(bodyHolder);
  m_body->setContentsMargins(0, 0, 0, 0);
  m_body->setSpacing(24);
  m_column->addWidget(bodyHolder, 1);
}

// Put only widgets and stretches straight into the body: a nested layout has no widget() here, so
// the widgets inside it would stay behind.
void SettingsScrollPage::clearBody() {
  while (QLayoutItem* item = m_body->takeAt(0)) {
    // Deferred, because the refresh or retry button in the body may be the one whose click led
    // here, and it must outlive its own signal.
    if (QWidget* widget = item->widget()) widget->deleteLater();
    // takeAt() hands the item over to the caller, and the item does not own its widget, so both
    // have to be released.
    delete item;
  }
}

// ---- Tab 0

SubtitlesPage::SubtitlesPage(LabelSettingsViewModel* vm, QWidget* parent)
    : SettingsScrollPage(std::nullopt, parent), m_vm(vm) {
  setObjectName(QStringLiteral("settings-page-subtitles"));
  // Index 0 puts the header above the body holder that the base class has already added.
  column()->insertWidget(0, buildSectionHeader(QStringLiteral("Subtitle Settings"),
                                               QStringLiteral("Customize how subtitles are displayed in video players"),
                                               QStringLiteral("subtitles")));
  QVBoxLayout* card = nullptr;
  body()->addWidget(settingsCard(&card));
  auto* title = new QHBoxLayout;
  title->setSpacing(8);
  title->addWidget(new IconView(QStringLiteral("text_fields"), AppColors::primary(), 20));
  title->addWidget(new TextView(QStringLiteral("Font Size"), TextStyles::titleMedium().withColor(AppColors::white())), 1);
  card->addLayout(title);
  card->addWidget(new TextView(QStringLiteral("Choose the font size for subtitle text"),
                               TextStyles::bodySmall().withColor(AppColors::secondaryText())));
  auto* row = new QHBoxLayout;
  row->setSpacing(12);
  // The sizes, the labels and m_options share one index. refresh() repeats the same order of
  // sizes, so a change here has to be made there too, or the wrong option would light up.
  const SubtitleFontSize sizes[] = {SubtitleFontSize::small, SubtitleFontSize::medium, SubtitleFontSize::large};
  const char* labels[] = {"Small", "Medium", "Large"};
  for (int i = 0; i < 3; ++i) {
    m_options[i] = new FontSizeOption(QLatin1String(labels[i]));
    m_options[i]->setObjectName(QStringLiteral("subtitle-font-size-") + subtitleFontSizeName(sizes[i]));
    // The lambda keeps its own copy of the size, since the array is gone by the time of a click.
    const SubtitleFontSize size = sizes[i];
    // A click changes no look by itself; the option is marked when refresh() next reads the stored
    // size.
    connect(m_options[i], &HoverClickWidget::clicked, this, [this, size] { m_vm->chooseSubtitleFontSize(size); });
    row->addWidget(m_options[i], 1);
  }
  card->addLayout(row);
  body()->addStretch();
  refresh();
}

// Compares each option with the one stored size, so marking a new option also clears the old one.
void SubtitlesPage::refresh() {
  const SubtitleFontSize sizes[] = {SubtitleFontSize::small, SubtitleFontSize::medium, SubtitleFontSize::large};
  for (int i = 0; i < 3; ++i) m_options[i]->setSelected(m_vm->subtitleFontSize() == sizes[i]);
}

// ---- Tab 3

StoragePage::StoragePage(LabelSettingsViewModel* vm, QWidget* parent)
    : SettingsScrollPage(std::nullopt, parent), m_vm(vm) {
  setObjectName(QStringLiteral("settings-page-storage"));
  // The header is not built here: it belongs to the loaded state alone, so refresh() adds and
  // removes it.
  refresh();
}

// First turns the state into a key, then rebuilds the page if the key differs from the one on
// show. Loading is tested before failure, and failure before the quota, in the key and in the
// widgets alike, so a reload shows the spinner even while an older result is still held.
void StoragePage::refresh() {
  // Rebuilt only when what it shows changed.
  QString key;
  if (m_vm->isStorageLoading()) {
    key = QStringLiteral("loading");
  } else if (m_vm->storageFailure()) {
    // The prefix keeps the states apart: a failure whose text is "loading" gives "failed:loading",
    // not the key of the spinner.
    key = QStringLiteral("failed:") + *m_vm->storageFailure();
  } else if (const auto& quota = m_vm->storageQuota()) {
    // All four numbers go into the key, so a change in one of them is enough to redraw the card.
    key = QStringLiteral("quota:%1/%2/%3/%4")
              .arg(quota->usedBytes)
              .arg(quota->quotaBytes)
              .arg(quota->remainingBytes)
              .arg(quota->percentUsed);
  }
  // Without this test a refresh caused by some other setting would rebuild the card, losing
  // keyboard focus on its button and starting a running spinner afresh.
  if (key == m_shownKey) return;
  m_shownKey = key;
  clearBody();
  // The loading and failure states replace the whole page, header included.
  const bool whole = m_vm->isStorageLoading() || m_vm->storageFailure() || !m_vm->storageQuota();
  // The body holder is always the last item, so a count above 1 means a header is in front of it.
  // Taking item 0 without the test would remove the body holder itself.
  if (column()->count() > 1) {
    QLayoutItem* header = column()->takeAt(0);
    // Can be deleted at once, unlike the body: the header is just an icon and text, with no button
    // that could be in the middle of a click.
    delete header->widget();
    delete header;
  }
  if (whole) {
    // Three cases reach this point. A failure with no load under way gets its message and a retry;
    // a load in progress and a quota not yet present both get the spinner.
    if (!m_vm->isStorageLoading() && m_vm->storageFailure()) {
      body()->addWidget(failureColumn(QStringLiteral("Could not load storage usage: ") + *m_vm->storageFailure(),
                                      [this] { m_vm->reloadStorageQuota(); }, QStringLiteral("storage-failure")),
                        1);
    } else {
      body()->addWidget(centredSpinner(), 1);
    }
    return;
  }
  // The old header was removed above, so inserting one here cannot leave two.
  column()->insertWidget(0, buildSectionHeader(QStringLiteral("Video Storage"),
                                               QStringLiteral("Track the cloud storage used by your creator uploads."),
                                               QStringLiteral("storage")));
  body()->addWidget(buildUsageCard());
  // Takes the spare height, which keeps the card at the top instead of stretching it.
  body()->addStretch();
}

// Call it only when a quota is present: the optional is dereferenced without a test, and refresh()
// has returned before this point in the other cases. One colour, chosen from the level, ties
// together the icon, the status text, the bar and the remaining amount.
QWidget* StoragePage::buildUsageCard() {
  const StorageQuota quota = *m_vm->storageQuota();
  const StorageState state = storageStateOf(quota);
  const QColor color = stateColor(state.level);
  QVBoxLayout* column = nullptr;
  QWidget* card = settingsCard(&column);
  // Replaces the spacing of 12 that settingsCard() sets.
  column->setSpacing(16);
  auto* top = new QHBoxLayout;
  top->setSpacing(10);
  top->addWidget(new IconView(QStringLiteral("cloud"), color, 24));
  auto* status = new TextView(state.statusText, TextStyles::titleMedium().withSize(16).bold().withColor(color));
  status->setObjectName(QStringLiteral("storage-status"));
  top->addWidget(status, 1);
  auto* refresh = new IconButton(QStringLiteral("refresh"), QStringLiteral("Refresh usage"));
  refresh->setObjectName(QStringLiteral("storage-refresh"));
  // The button is part of the card, so it goes away with it once the reload changes the key.
  connect(refresh, &IconButton::clicked, this, [this] { m_vm->reloadStorageQuota(); });
  top->addWidget(refresh);
  column->addLayout(top);
  column->addWidget(new QuotaBar(state.progress, color));
  auto* values = new QWidget;
  auto* flow = new FlowLayout(values, 16, 12);
  flow->setContentsMargins(0, 0, 0, 0);
  flow->addWidget(quotaValue(QStringLiteral("Used"), StorageQuota::formatBytes(quota.usedBytes), AppColors::white()));
  flow->addWidget(quotaValue(QStringLiteral("Quota"), StorageQuota::formatBytes(quota.quotaBytes), AppColors::white()));
  flow->addWidget(quotaValue(QStringLiteral("Remaining"), StorageQuota::formatBytes(quota.remainingBytes), color));
  column->addWidget(values);
  // The notice appears at the full level only; a high level shows itself through the warning
  // colour alone.
  if (state.isFull()) {
    auto* box = new QWidget;
    box->setObjectName(QStringLiteral("storage-full-box"));
    box->setAttribute(Qt::WA_StyledBackground);
    // The selector by object name keeps the border and background off the icon and text inside the
    // box. HexArgb is needed for the faint tint: the plain name() leaves out the alpha, which
    // would turn 0.12 of the error colour into a solid block.
    box->setStyleSheet(QStringLiteral("#storage-full-box { background: %1; border: 1px solid %2; border-radius: 12px; }")
                           .arg(AppColors::withOpacity(AppColors::error(), 0.12).name(QColor::HexArgb),
                                AppColors::withOpacity(AppColors::error(), 0.35).name(QColor::HexArgb)));
    auto* row = new QHBoxLayout(box);
    row->setContentsMargins(14, 12, 14, 12);
    row->setSpacing(10);
    // Top alignment keeps the icon beside the first line when the text wraps.
    row->addWidget(new IconView(QStringLiteral("block"), AppColors::error(), 20), 0, Qt::AlignTop);
    row->addWidget(new TextView(QStringLiteral("Your video storage quota is full. New creator uploads cannot be "
                                               "submitted until storage is freed or an administrator increases "
                                               "your quota."),
                                TextStyles::bodyMedium().withColor(AppColors::error())),
                   1);
    column->addWidget(box);
  }
  return card;
}

// ---- Tab 4

LanguagesPage::LanguagesPage(LabelSettingsViewModel* vm, QWidget* parent)
    : SettingsScrollPage(720, parent), m_vm(vm) {
  // Both dropdowns must exist before refresh(), which sets their entries, values and enabled
  // state.
  setObjectName(QStringLiteral("settings-page-languages"));
  column()->insertWidget(0, buildSectionHeader(
                                QStringLiteral("Learning Languages"),
                                QStringLiteral("AI definitions use your study language. Translations use the "
                                               "language you know best."),
                                QStringLiteral("translate")));
  QVBoxLayout* card = nullptr;
  body()->addWidget(settingsCard(&card));
  // The gaps are placed by hand instead. Hiding the warning removes its height but not the
  // spacings of 12 and 16 around it, so the button then sits 28 below the second dropdown.
  card->setSpacing(0);
  m_study = new LanguageDropdown(QStringLiteral("Study language"), QStringLiteral("The language you are learning"),
                                 QStringLiteral("school"), languageEntries(m_vm->studyLanguage()));
  m_study->setObjectName(QStringLiteral("settings-study-language"));
  m_translation =
      new LanguageDropdown(QStringLiteral("Translation language"), QStringLiteral("Usually your native language"),
                           QStringLiteral("record_voice_over"), languageEntries(m_vm->translationLanguage()));
  m_translation->setObjectName(QStringLiteral("settings-translation-language"));
  // A choice goes to the view-model at once. The save button passes no languages along, so the
  // view-model has to hold both by the time it is clicked.
  connect(m_study, &LanguageDropdown::chosen, m_vm, &LabelSettingsViewModel::setStudyLanguage);
  connect(m_translation, &LanguageDropdown::chosen, m_vm, &LabelSettingsViewModel::setTranslationLanguage);
  card->addWidget(m_study);
  card->addSpacing(20);
  card->addWidget(m_translation);
  m_sameWarning = new TextView(QStringLiteral("Study and translation languages must be different."),
                               TextStyles::bodySmall().withColor(AppColors::error()));
  m_sameWarning->setObjectName(QStringLiteral("settings-languages-same"));
  card->addSpacing(12);
  card->addWidget(m_sameWarning);
  card->addSpacing(16);
  m_save = new StyledButton(AppTheme::primaryButtonStyle(), QStringLiteral("Save changes"));
  m_save->setObjectName(QStringLiteral("save-language-preferences"));
  m_save->setIconName(QStringLiteral("save"));
  connect(m_save, &QAbstractButton::clicked, m_vm, &LabelSettingsViewModel::saveLanguagePreferences);
  card->addWidget(m_save, 0, Qt::AlignRight);
  body()->addStretch();
  refresh();
}

// Sets the whole form from the view-model, so it can be called at any moment after construction
// and as often as needed.
void LanguagesPage::refresh() {
  const bool saving = m_vm->isSavingLanguages();
  // The entries come before the values: a stored code outside the table is added by
  // languageEntries() only while it is the current one, so the list must be renewed before that
  // code is selected.
  m_study->setEntries(languageEntries(m_vm->studyLanguage()));
  m_translation->setEntries(languageEntries(m_vm->translationLanguage()));
  m_study->setValue(m_vm->studyLanguage());
  m_translation->setValue(m_vm->translationLanguage());
  m_study->setEnabled(!saving);
  m_translation->setEnabled(!saving);
  m_study->setChoiceEnabled(!saving);
  m_translation->setChoiceEnabled(!saving);
  // The warning follows the two current choices, so it appears as soon as they are equal, before a
  // save is tried.
  m_sameWarning->setVisible(!m_vm->languagesDiffer());
  m_save->setText(saving ? QStringLiteral("Saving...") : QStringLiteral("Save changes"));
  m_save->setLoading(saving);
  // During a save the enabled state is left as setLoading() has it. Once the save is over the
  // view-model decides again, so equal languages, for example, are its matter and not tested here.
  if (!saving) m_save->setEnabled(m_vm->canSaveLanguages());
}

// ---- Tab 5

AiPage::AiPage(LabelSettingsViewModel* vm, QWidget* parent) : SettingsScrollPage(720, parent), m_vm(vm) {
  setObjectName(QStringLiteral("settings-page-ai"));
  column()->insertWidget(0, buildSectionHeader(
                                QStringLiteral("AI"),
                                QStringLiteral("Choose how Ask AI runs. Internal AI uses backend tokens; external "
                                               "services use your provider account and import the copied response."),
                                QStringLiteral("smart_toy")));
  // Creates m_internal, m_picker and m_choices, all of which refresh() uses below.
  body()->addWidget(buildProviderCard());
  // The usage card has a slot of its own, so refreshUsage() can replace it while the provider card
  // above stays in place with its focus and animations.
  auto* usageHolder = new QWidget;
  m_usageSlot = new QVBoxLayout(usageHolder);
  m_usageSlot->setContentsMargins(0, 0, 0, 0);
  body()->addWidget(usageHolder);
  body()->addStretch();
  refresh();
}

// One switch chooses between the internal provider and the external ones; the picker for the
// latter sits below it in the same card and is shown or hidden by refresh().
QWidget* AiPage::buildProviderCard() {
  QVBoxLayout* column = nullptr;
  QWidget* card = settingsCard(&column);
  column->setSpacing(16);
  auto* row = new QHBoxLayout;
  row->setSpacing(12);
  row->addWidget(new ProviderLogo(AiChatProvider::quorvane, 36));
  row->addWidget(titledLines(QStringLiteral("Internal AI"), QStringLiteral("Generate inside Quorvane using backend tokens")),
                 1);
  m_internal = new ToggleSwitch;
  m_internal->setObjectName(QStringLiteral("internal-ai-toggle"));
  m_internal->setAccessibleName(QStringLiteral("Internal AI"));
  // clicked is sent for a user's action and not for setChecked(), so neither the correction below
  // nor refresh() writes to the view-model again.
  connect(m_internal, &QAbstractButton::clicked, this, [this](bool on) {
    m_vm->setInternalAi(on);
    // The switch shows what was stored: a refused write puts it back.
    const bool stored = m_vm->askAiProvider() == AiChatProvider::quorvane;
    // Say the switch is turned on but the view-model keeps Gemini: `stored` is false while the
    // switch is checked, so it goes back to off.
    if (m_internal->isChecked() != stored) m_internal->setChecked(stored);
  });
  row->addWidget(m_internal, 0, Qt::AlignVCenter);
  column->addLayout(row);
  m_picker = buildExternalProviderPicker();
  column->addWidget(m_picker);
  return card;
}

// Call it once per page: it appends to m_choices, and a second call would leave two tiles for each
// provider in the list.
QWidget* AiPage::buildExternalProviderPicker() {
  auto* picker = new QWidget;
  picker->setObjectName(QStringLiteral("external-provider-picker"));
  auto* column = new QVBoxLayout(picker);
  column->setContentsMargins(0, 0, 0, 0);
  column->setSpacing(12);
  auto* divider = new QWidget;
  divider->setFixedHeight(1);
  divider->setAttribute(Qt::WA_StyledBackground);
  // There is no selector here, which is fine for a plain line: the rule would reach child widgets,
  // and the divider has none.
  divider->setStyleSheet(QStringLiteral("background: %1;").arg(AppColors::hairline().name(QColor::HexArgb)));
  column->addWidget(divider);
  column->addWidget(titledLines(QStringLiteral("External provider"),
                                QStringLiteral("Ask AI will open the prompt in the selected service.")));
  auto* choices = new QWidget;
  auto* flow = new FlowLayout(choices, 12, 12);
  flow->setContentsMargins(0, 0, 0, 0);
  // The internal provider is left out because the switch above stands for it.
  for (AiChatProvider provider : {AiChatProvider::chatGpt, AiChatProvider::gemini, AiChatProvider::claude}) {
    auto* choice = new ProviderChoice(provider);
    choice->setObjectName(QStringLiteral("external-provider-") + providerName(provider));
    // The provider is copied into the lambda, as the loop variable changes with each round.
    connect(choice, &HoverClickWidget::clicked, this, [this, provider] { m_vm->chooseAskAiProvider(provider); });
    flow->addWidget(choice);
    m_choices.append(choice);
  }
  column->addWidget(choices);
  return picker;
}

// With Gemini stored the switch is off, the picker is visible and just the Gemini tile is
// selected. With the internal provider stored the switch is on, the picker is hidden and no tile
// matches, so none stays marked for later.
void AiPage::refresh() {
  const AiChatProvider chosen = m_vm->askAiProvider();
  m_internal->setChecked(chosen == AiChatProvider::quorvane);
  m_picker->setVisible(chosen != AiChatProvider::quorvane);
  for (ProviderChoice* choice : m_choices) choice->setSelected(choice->provider() == chosen);
  refreshUsage();
}

// Works like StoragePage::refresh(): a key of the state decides whether the slot is rebuilt.
// refresh() calls it each time, also when just the provider changed, and the key then leaves the
// card alone.
void AiPage::refreshUsage() {
  QString key;
  if (m_vm->isUsageLoading()) {
    key = QStringLiteral("loading");
  } else if (m_vm->usageFailure()) {
    key = QStringLiteral("failed:") + *m_vm->usageFailure();
  } else if (m_vm->aiUsage()) {
    // A bare number cannot be mistaken for either of the two text keys.
    key = QString::number(m_vm->aiUsage()->outputTokens());
  }
  if (key == m_usageKey) return;
  m_usageKey = key;
  while (QLayoutItem* item = m_usageSlot->takeAt(0)) {
    // Deferred for the same reason as in clearBody(): the refresh and retry buttons live in the
    // card being removed.
    if (QWidget* widget = item->widget()) widget->deleteLater();
    delete item;
  }
  // Past this block there is either a failure or a usage value, which is what makes the
  // dereferences below valid.
  if (m_vm->isUsageLoading() || (!m_vm->usageFailure() && !m_vm->aiUsage())) {
    m_usageSlot->addWidget(centredSpinner());
    return;
  }
  QVBoxLayout* column = nullptr;
  QWidget* card = settingsCard(&column);
  // The name has to remain the one settingsCard() uses in its style sheet selector, or the card
  // loses its background and border.
  card->setObjectName(QStringLiteral("settings-card"));
  if (m_vm->usageFailure()) {
    column->addWidget(failureColumn(QStringLiteral("Could not load AI usage: ") + *m_vm->usageFailure(),
                                    [this] { m_vm->reloadAiUsage(); }, QStringLiteral("ai-usage-failure")));
  } else {
    auto* row = new QHBoxLayout;
    row->setSpacing(10);
    row->addWidget(new IconView(QStringLiteral("data_usage"), AppColors::primary(), 22));
    row->addWidget(new TextView(QStringLiteral("Backend AI output tokens"),
                                TextStyles::bodyMedium().withColor(AppColors::secondaryText())),
                   1);
    auto* refresh = new IconButton(QStringLiteral("refresh"), QStringLiteral("Refresh usage"));
    refresh->setObjectName(QStringLiteral("ai-usage-refresh"));
    connect(refresh, &IconButton::clicked, this, [this] { m_vm->reloadAiUsage(); });
    row->addWidget(refresh);
    column->addLayout(row);
    // The count is written once, when the card is made; a new total changes the key and brings a
    // new card.
    auto* count = new TextView(AiUsageSummary::formatCount(m_vm->aiUsage()->outputTokens()),
                               TextStyles::headlineLarge().withSize(32).bold().withColor(AppColors::white()));
    count->setObjectName(QStringLiteral("ai-usage-output-tokens"));
    column->addWidget(count);
  }
  m_usageSlot->addWidget(card);
}
