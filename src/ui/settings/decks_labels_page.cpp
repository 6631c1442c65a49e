/*
 * Shows the decks and labels of a view model as a scrolling page and rebuilds its whole content
 * whenever something that shapes it changes. Show, resize and explicit refreshes all end in
 * refresh(), which compares a text key of the current state with the key of the last build and
 * builds only on a difference. Widgets are never patched in place, so what must outlive a rebuild,
 * the open nodes and the scroll position, is held by the page. User actions go straight to the
 * view model, and their results come back as a new key.
 */
#include "ui/settings/decks_labels_page.h"

#include "ui/kit/icon_view.h"
#include "ui/kit/styled_button.h"
#include "ui/kit/text_view.h"
#include "ui/settings/label_settings_view_model.h"
#include "ui/settings/settings_widgets.h"
#include "ui/theme/app_colors.h"
#include "ui/theme/app_theme.h"
#include "ui/theme/text_styles.h"

#include <QHBoxLayout>
#include <QPainter>
#include <QScrollArea>
#include <QScrollBar>
#include <QTimer>
#include <QVBoxLayout>
#include <QVariantAnimation>

#include <algorithm>

namespace {

// A thin bar with a segment running across it while a change runs.
class BusyBar final : public QWidget {
 public:
  BusyBar() {
    setObjectName(QStringLiteral("labels-busy-bar"));
    setFixedHeight(4);
    auto* run = new QVariantAnimation(this);
    run->setStartValue(0.0);
    run->setEndValue(1.0);
    run->setDuration(1400);
    run->setLoopCount(-1);
    // The phase runs from 0 to 1 in 1.4 seconds and starts over without end; the animation is a
    // child of the bar and stops when a rebuild deletes it.
    connect(run, &QVariantAnimation::valueChanged, this, [this](const QVariant& v) {
      m_phase = v.toReal();
      update();
    });
    run->start();
  }

 protected:
  void paintEvent(QPaintEvent*) override {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);
    painter.setBrush(AppColors::withOpacity(AppColors::primary(), 0.2));
    painter.drawRoundedRect(rect(), 2, 2);
    const qreal segment = width() * 0.35;
    // The start point runs from one segment before the bar to its right end: at width 400 the
    // segment is 140 wide and left goes from -140 to 400. The drawn part starts at 0 at the
    // earliest and is cut at the right edge.
    const qreal left = -segment + (width() + segment) * m_phase;
    painter.setBrush(AppColors::primary());
    painter.drawRoundedRect(
        QRectF(std::max<qreal>(0, left), 0, segment, height()).intersected(QRectF(rect())), 2, 2);
  }

 private:
  qreal m_phase = 0;
};

}  // namespace

// The refresh() at the end builds nothing yet, since a widget under construction is not visible;
// the first content comes from showEvent.
DecksLabelsPage::DecksLabelsPage(LabelSettingsViewModel* vm, QWidget* parent) : QWidget(parent), m_vm(vm) {
  setObjectName(QStringLiteral("settings-page-labels"));
  ensureSettingsIcons();
  auto* outer = new QVBoxLayout(this);
  outer->setContentsMargins(0, 0, 0, 0);
  m_scroll = new QScrollArea;
  m_scroll->setObjectName(QStringLiteral("labels-scroll"));
  m_scroll->setWidgetResizable(true);
  m_scroll->setFrameShape(QFrame::NoFrame);
  m_scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  m_scroll->viewport()->setAutoFillBackground(false);
  outer->addWidget(m_scroll);
  refresh();
}

int DecksLabelsPage::margin() const { return width() >= kWideFrom ? 24 : 16; }

// Holds every input that changes the built content, so a new condition in _buildLabelsTab needs
// its part here or the page keeps its old look. Widths enter as yes or no answers: content going
// from 599 to 600 leaves the compact tree and rebuilds, while a resize that crosses no threshold
// is left to the layouts. While loading the key is one constant, so resizing does not restart the
// spinner.
QString DecksLabelsPage::stateKey() const {
  if (m_vm->isDecksAndLabelsLoading()) return QStringLiteral("loading");
  const int contentWidth = std::min(kMaxContentWidth, width() - 2 * margin());
  // The failure is the service's text: it goes last, where no later arg()
  // reads a "%n" inside it.
  return QStringLiteral("%1|%2|%3|%4|%5|%6")
      .arg(m_vm->decksAndLabelsVersion())
      .arg(int(m_vm->isBusy()))
      .arg(int(width() >= kWideFrom))
      .arg(int(contentWidth >= kSummaryRowFrom))
      .arg(int(contentWidth < DeckLabelTree::kCompactBelow))
      .arg(m_vm->decksAndLabelsFailure().value_or(QStringLiteral("-")));
}

void DecksLabelsPage::refresh() {
  // A page not shown is built when it is, at its size then.
  if (!isVisible()) return;
  const QString key = stateKey();
  if (key == m_builtKey) return;
  // Stored before the build, so that a refresh() reached during it with the same state returns at
  // once.
  m_builtKey = key;
  _buildLabelsTab();
}

void DecksLabelsPage::resizeEvent(QResizeEvent* event) {
  QWidget::resizeEvent(event);
  refresh();
}

void DecksLabelsPage::showEvent(QShowEvent* event) {
  QWidget::showEvent(event);
  refresh();
}

// The scroll value must be read before takeWidget() removes the content it belongs to. A negative
// m_keptScroll means nothing is kept: a tree scrolled to 350 stores 350, the spinner build leaves
// it alone because m_tree is then null, and the next tree build restores it.
void DecksLabelsPage::_buildLabelsTab() {
  // The spinner alone while loading; the place in the tree comes back after.
  if (m_tree && m_keptScroll < 0) m_keptScroll = m_scroll->verticalScrollBar()->value();
  m_tree = nullptr;
  // takeWidget() hands ownership back, so the old content has to be deleted here. It is deleted
  // later because the rebuild can start from a click on one of its own buttons.
  if (QWidget* old = m_scroll->takeWidget()) old->deleteLater();
  auto* canvas = new QWidget;
  m_content = canvas;
  if (m_vm->isDecksAndLabelsLoading()) {
    auto* column = new QVBoxLayout(canvas);
    column->addWidget(centredSpinner());
    m_scroll->setWidget(canvas);
    // QScrollArea::setWidget() turns the background fill on, so it is switched off after that
    // call, not before.
    canvas->setAutoFillBackground(false);
    return;
  }
  const int margin = this->margin();
  // Has to follow the same formula as stateKey(), or a threshold could be crossed without a
  // rebuild.
  const int contentWidth = std::min(kMaxContentWidth, std::max(0, width() - 2 * margin));
  auto* row = new QHBoxLayout(canvas);
  row->setContentsMargins(margin, margin, margin, margin);
  auto* content = new QWidget;
  content->setMaximumWidth(kMaxContentWidth);
  auto* column = new QVBoxLayout(content);
  column->setContentsMargins(0, 0, 0, 0);
  column->setSpacing(16);
  row->addStretch();
  // The content takes the width up to its maximum; what is left over goes to the two stretches and
  // centres it.
  row->addWidget(content, 100);
  row->addStretch();

  column->addWidget(
      buildSectionHeader(QStringLiteral("Decks & Labels"),
                         QStringLiteral("Decks group flashcards for review. Labels are colored hints "
                                        "that pull matching flashcards into a deck."),
                         QStringLiteral("account_tree")));
  column->addWidget(buildSummary(contentWidth));
  if (m_vm->decks().isEmpty()) {
    auto* hint = new TextView(QStringLiteral("Create a deck first, then add labels to it."),
                              TextStyles::bodySmall().withColor(AppColors::secondaryText()));
    hint->setObjectName(QStringLiteral("labels-no-deck-hint"));
    hint->setAlignment(Qt::AlignRight | Qt::AlignTop);
    column->addWidget(hint);
  }
  if (m_vm->isBusy()) column->addWidget(new BusyBar);
  if (const auto& failure = m_vm->decksAndLabelsFailure()) column->addWidget(buildFailureCard(*failure));

  // The callbacks capture the view model and not the page, so they touch no widget that a rebuild
  // may have replaced.
  LabelSettingsViewModel* vm = m_vm;
  DeckLabelTreeCallbacks callbacks;
  callbacks.createLabelInDeck = [vm](const QString& deckId) { vm->createLabel(deckId); };
  callbacks.editDeck = [vm](const Deck& deck) { vm->editDeck(deck); };
  callbacks.deleteDeck = [vm](const Deck& deck) { vm->deleteDeck(deck); };
  callbacks.editLabel = [vm](const LabelHint& label) { vm->editLabel(label); };
  callbacks.deleteLabel = [vm](const LabelHint& label) { vm->deleteLabel(label); };
  callbacks.editLabelConnections = [vm](const LabelHint& label) { vm->manageLabelConnections(label); };
  callbacks.editDeckLabels = [vm](const Deck& deck) { vm->manageDeckLabels(deck); };
  // The tree is disabled while busy because _runMutation drops a change that arrives during
  // another one. It gets a pointer to m_folding, which belongs to the page and so carries the open
  // nodes from one tree to the next.
  m_tree = new DeckLabelTree(m_vm->decks(), m_vm->labels(), !m_vm->isBusy(), std::move(callbacks), &m_folding,
                             contentWidth < DeckLabelTree::kCompactBelow);
  column->addWidget(m_tree);
  column->addStretch();
  m_scroll->setWidget(canvas);
  canvas->setAutoFillBackground(false);
  if (m_keptScroll >= 0) {
    const int kept = m_keptScroll;
    m_keptScroll = -1;
    // Put off to the next turn of the event loop: until the new content is laid out the bar's
    // range is too short and would clamp the value.
    QTimer::singleShot(0, m_scroll,
                       [scroll = m_scroll, kept] { scroll->verticalScrollBar()->setValue(kept); });
  }
}

QWidget* DecksLabelsPage::buildSummary(int contentWidth) {
  auto* summary = new QWidget;
  summary->setObjectName(QStringLiteral("labels-summary"));
  auto* text =
      new TextView(QStringLiteral("%1 decks, %2 labels").arg(m_vm->decks().size()).arg(m_vm->labels().size()),
                   TextStyles::bodyMedium().withColor(AppColors::secondaryText()));
  text->setObjectName(QStringLiteral("labels-summary-text"));
  auto* newDeck = new StyledButton(AppTheme::secondaryButtonStyle(), QStringLiteral("New deck"));
  newDeck->setObjectName(QStringLiteral("create-deck"));
  newDeck->setIconName(QStringLiteral("round/add"));
  newDeck->setEnabled(!m_vm->isBusy());
  connect(newDeck, &QAbstractButton::clicked, m_vm, [vm = m_vm] { vm->createDeck(); });
  auto* newLabel = new StyledButton(AppTheme::primaryButtonStyle(), QStringLiteral("New label"));
  newLabel->setObjectName(QStringLiteral("create-label"));
  newLabel->setIconName(QStringLiteral("label"));
  // _createLabel returns without a dialog when there are no decks, so the button is disabled then
  // as well.
  newLabel->setEnabled(!m_vm->isBusy() && !m_vm->decks().isEmpty());
  // No deck is passed on to the dialog here, unlike createLabelInDeck, which names the deck of its
  // card.
  connect(newLabel, &QAbstractButton::clicked, m_vm, [vm = m_vm] { vm->createLabel(std::nullopt); });
  auto* buttons = new QHBoxLayout;
  buttons->setSpacing(8);
  buttons->addWidget(newDeck);
  buttons->addWidget(newLabel);
  m_summaryInOneRow = contentWidth >= kSummaryRowFrom;
  if (m_summaryInOneRow) {
    auto* row = new QHBoxLayout(summary);
    row->setContentsMargins(0, 0, 0, 0);
    row->addWidget(text, 1, Qt::AlignVCenter);
    row->addLayout(buttons);
  } else {
    auto* column = new QVBoxLayout(summary);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(12);
    column->addWidget(text);
    // Keeps both buttons at their own width on the left; in the single row the text's stretch
    // pushes them to the right instead.
    buttons->addStretch();
    column->addLayout(buttons);
  }
  return summary;
}

QWidget* DecksLabelsPage::buildFailureCard(const QString& failure) {
  auto* card = new QWidget;
  card->setObjectName(QStringLiteral("labels-failure"));
  card->setAttribute(Qt::WA_StyledBackground);
  // The id selector keeps the border and background off the card's children. HexArgb is needed
  // because the default name() drops the alpha, which would turn the 0.14 tint into the full error
  // colour.
  card->setStyleSheet(
      QStringLiteral("#labels-failure { background: %1; border: 1px solid %2; border-radius: 14px; }")
          .arg(AppColors::withOpacity(AppColors::error(), 0.14).name(QColor::HexArgb),
               AppColors::withOpacity(AppColors::error(), 0.5).name(QColor::HexArgb)));
  auto* row = new QHBoxLayout(card);
  row->setContentsMargins(16, 12, 12, 12);
  row->setSpacing(12);
  row->addWidget(new IconView(QStringLiteral("error"), AppColors::error(), 22), 0, Qt::AlignVCenter);
  auto* text = new TextView(failure, TextStyles::bodyMedium().withColor(AppColors::error()));
  text->setObjectName(QStringLiteral("labels-failure-text"));
  row->addWidget(text, 1, Qt::AlignVCenter);
  auto* retry = new StyledButton(AppTheme::textButtonStyle().withForeground(AppColors::error()),
                                 QStringLiteral("Retry"));
  retry->setObjectName(QStringLiteral("labels-retry"));
  connect(retry, &QAbstractButton::clicked, m_vm, [vm = m_vm] { vm->refreshLabels(); });
  row->addWidget(retry, 0, Qt::AlignVCenter);
  return card;
}
