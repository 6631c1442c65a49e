/*
 * Builds a tree of foldable cards, one for each deck with its labels and a last one for labels
 * without a deck. DeckLabelTree::build() makes the cards from the lists it holds; a TreeNode makes
 * its body when first opened, and the LazyRowColumn inside makes rows only near the visible part
 * of the scroll area. Clicks on rows and buttons leave through copies of the callbacks, so nothing
 * here changes a deck or a label. An optional TreeFolding keeps the open state by node id, so that
 * it outlasts the rebuild done when the width crosses the compact limit.
 */
#include "ui/settings/deck_label_tree.h"

#include "core/settings/deck_label_changes.h"
#include "core/settings/label_color_text.h"
#include "ui/kit/hover_click_widget.h"
#include "ui/kit/icon_button.h"
#include "ui/kit/icon_view.h"
#include "ui/kit/styled_button.h"
#include "ui/kit/text_view.h"
#include "ui/settings/settings_widgets.h"
#include "ui/theme/app_assets.h"
#include "ui/theme/app_colors.h"
#include "ui/theme/app_theme.h"
#include "ui/theme/text_styles.h"

#include <QEvent>
#include <QFontMetrics>
#include <QHBoxLayout>
#include <QMenu>
#include <QPainter>
#include <QScrollArea>
#include <QScrollBar>
#include <QTimer>
#include <QVBoxLayout>

#include <algorithm>

namespace {

constexpr int kCardRadius = 16;

// The noun brings its own leading space: 1 with " connected label" gives "1 connected label",
// while 0 and 3 give "0 connected labels" and "3 connected labels".
QString plural(int count, const char* noun) {
  return QString::number(count) + QLatin1String(noun) + (count == 1 ? QString() : QStringLiteral("s"));
}

// The button is made without a parent and gets one from the layout it is added to. `owner` is the
// context of the connection: once it is destroyed, the click handler is gone too. An invalid
// colour, the default, keeps the foreground of the style.
StyledButton* smallTextButton(const QString& label, const QString& icon, const QString& name, bool enabled,
                              std::function<void()> onClick, QWidget* owner, const QColor& color = QColor()) {
  ButtonStyle style = AppTheme::textButtonStyle()
                          .withPadding(QSizeF(10, 6))
                          .withTextStyle(TextStyles::labelLarge().withSize(13).withWeight(500));
  if (color.isValid()) style = style.withForeground(color);
  auto* button = new StyledButton(style, label);
  button->setObjectName(name);
  button->setIconName(icon, 16);
  button->setEnabled(enabled);
  QObject::connect(button, &QAbstractButton::clicked, owner, [onClick = std::move(onClick)] {
    if (onClick) onClick();
  });
  return button;
}

TextView* greyLine(const QString& text) {
  auto* line = new TextView(text, TextStyles::bodyMedium().withColor(AppColors::secondaryText()));
  line->setContentsMargins(16, 10, 16, 10);
  return line;
}

// A filled circle of the label's colour holding a white label icon.
class LabelCircle final : public QWidget {
 public:
  // The argb value keeps its alpha, so a translucent label colour gives a translucent circle.
  LabelCircle(quint32 argb, int radius, QWidget* parent = nullptr)
      : QWidget(parent), m_color(QColor::fromRgba(argb)) {
    setFixedSize(2 * radius, 2 * radius);
    auto* layout = new QHBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(new IconView(QStringLiteral("label"), AppColors::white(), radius), 0, Qt::AlignCenter);
  }

 protected:
  void paintEvent(QPaintEvent*) override {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);
    painter.setBrush(m_color);
    painter.drawEllipse(rect());
  }

 private:
  QColor m_color;
};

}  // namespace

// None means that nothing has been stored for this node, which is not the same as folded;
// addNode() falls back to the node's own default only then.
std::optional<bool> TreeFolding::isExpanded(const QString& nodeId) const {
  auto it = m_expanded.constFind(nodeId);
  if (it == m_expanded.constEnd()) return std::nullopt;
  return *it;
}

// ---- LabelTreeRow

LabelTreeRow::LabelTreeRow(LabelHint label, bool compact, bool enabled, std::function<void(LabelHint)> onEdit,
                           std::function<void(LabelHint)> onDelete,
                           std::function<void(LabelHint)> onConnections, QWidget* parent)
    : QWidget(parent),
      m_label(std::move(label)),
      m_compact(compact),
      m_color(LabelColorText::_colorFromHex(m_label.color)),
      m_onEdit(std::move(onEdit)),
      m_onDelete(std::move(onDelete)),
      m_onConnections(std::move(onConnections)) {
  // From the initialiser list on, m_label is the one to read: the parameter has been moved from.
  setObjectName(QStringLiteral("label-node-") + m_label.id);
  // Must be the same height that rowsOf() hands to LazyRowColumn, which places row i at i times
  // that height. A different value would leave gaps or cut rows off.
  setFixedHeight(compact ? kDenseHeight : kHeight);
  auto* row = new QHBoxLayout(this);
  row->setContentsMargins(compact ? 12 : 16, 0, 8, 0);
  row->setSpacing(compact ? 12 : 16);
  row->addWidget(new LabelCircle(m_color, circleRadius()));
  auto* lines = new QVBoxLayout;
  lines->setSpacing(compact ? 0 : 2);
  // This stretch and the one after the subtitle keep the two lines centred in the fixed height.
  lines->addStretch();
  m_title = new TextView(m_label.header,
                         TextStyles::bodyLarge().withSize(compact ? 14 : 15).withColor(AppColors::white()));
  m_title->setMaxLines(1);
  m_subtitle =
      new TextView(subtitleOf(m_label), TextStyles::bodySmall().withColor(AppColors::secondaryText()));
  m_subtitle->setMaxLines(1);
  lines->addWidget(m_title);
  lines->addWidget(m_subtitle);
  lines->addStretch();
  // The stretch factor gives the texts all the spare width, which holds the lock and the menu
  // button at the right edge.
  row->addLayout(lines, 1);
  if (m_label.isSystem) {
    m_lock = new IconView(QStringLiteral("lock"), AppColors::secondaryText(), 18);
    m_lock->setToolTip(QStringLiteral("System labels cannot be renamed or deleted"));
    row->addWidget(m_lock);
  }
  m_actions = new IconButton(QStringLiteral("more_vert"), QStringLiteral("Label actions"));
  m_actions->setObjectName(QStringLiteral("label-actions-") + m_label.id);
  // Disables the whole menu, Connections included, not just the entries that change the label.
  m_actions->setEnabled(enabled);
  connect(m_actions, &QAbstractButton::clicked, this, [this] { openMenu(); });
  row->addWidget(m_actions);
}

// The system check comes first, so a system label shows the lock text even when it has deck
// connections.
QString LabelTreeRow::subtitleOf(const LabelHint& label) {
  if (label.isSystem) return QStringLiteral("System label: name and color are locked");
  return plural(int(label.deckIds.size()), " deck connection");
}

QString LabelTreeRow::title() const { return m_title->text(); }
QString LabelTreeRow::subtitle() const { return m_subtitle->text(); }

// A row has one menu at a time: the previous one is deleted before the next is made. popup() does
// not wait for a choice, so the caller gets the menu while it is still open; the pointer holds
// until the next call or the end of the row.
QMenu* LabelTreeRow::openMenu() {
  delete m_menu;
  m_menu = new QMenu(this);
  m_menu->setObjectName(QStringLiteral("label-actions-menu"));
  QList<std::pair<QString, QString>> entries = {
      {QStringLiteral("Connections"), QStringLiteral("connections")}};
  // A system label can only have its connections changed, in line with the tooltip of the lock.
  if (!m_label.isSystem) {
    entries.append({QStringLiteral("Edit"), QStringLiteral("edit")});
    entries.append({QStringLiteral("Delete"), QStringLiteral("delete")});
  }
  for (const auto& [text, value] : entries) {
    QAction* action = m_menu->addAction(text);
    action->setData(value);
    connect(action, &QAction::triggered, this, [this, value] { choose(value); });
  }
  m_menu->popup(m_actions->mapToGlobal(QPoint(0, m_actions->height())));
  return m_menu;
}

// The value is one of the strings set in openMenu(), so at most one of the branches runs; a
// callback that was not given makes the choice do nothing.
void LabelTreeRow::choose(const QString& value) {
  // A copy: the callback may lead to this row being rebuilt away.
  const LabelHint label = m_label;
  if (value == QLatin1String("connections") && m_onConnections) m_onConnections(label);
  if (value == QLatin1String("edit") && m_onEdit) m_onEdit(label);
  if (value == QLatin1String("delete") && m_onDelete) m_onDelete(label);
}

void LabelTreeRow::paintEvent(QPaintEvent*) {
  // A hairline between rows.
  QPainter painter(this);
  painter.setPen(QPen(AppColors::hairline(), 1));
  // Drawn along the row's own top edge, so the first row is also set off from what stands above
  // it. The y of 0.5 puts the line on one whole row of pixels.
  painter.drawLine(QPointF(16, 0.5), QPointF(width() - 16, 0.5));
}

// ---- LazyRowColumn

LazyRowColumn::LazyRowColumn(int count, int rowHeight, std::function<QWidget*(int)> build, QWidget* parent)
    : QWidget(parent), m_count(count), m_rowHeight(rowHeight), m_build(std::move(build)) {
  setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
  // The full height is claimed before any row exists, so that the scroll bar has its final range
  // from the start: 200 rows of 50 make 10000 pixels.
  setFixedHeight(count * rowHeight);
}

// The scroll area is searched for on show and not in the constructor, because rowsOf() makes the
// column without a parent. The search runs until it has found one; later shows only fill.
bool LazyRowColumn::event(QEvent* event) {
  const bool handled = QWidget::event(event);
  if (event->type() == QEvent::Show) {
    if (!m_scroll) {
      for (QWidget* up = parentWidget(); up; up = up->parentWidget()) {
        if (auto* scroll = qobject_cast<QScrollArea*>(up)) {
          m_scroll = scroll;
          connect(scroll->verticalScrollBar(), &QScrollBar::valueChanged, this, &LazyRowColumn::fill);
          // The range changes when cards above or below open or fold, which can bring rows into
          // reach without any scrolling.
          connect(scroll->verticalScrollBar(), &QScrollBar::rangeChanged, this, &LazyRowColumn::fill);
          break;
        }
      }
    }
    fill();
  }
  return handled;
}

void LazyRowColumn::resizeEvent(QResizeEvent* event) {
  QWidget::resizeEvent(event);
  // The rows are in no layout, so those already built must be given the new width here. The key is
  // the row's index and thus fixes its position.
  for (auto it = m_rows.cbegin(); it != m_rows.cend(); ++it)
    it.value()->setGeometry(0, it.key() * m_rowHeight, width(), m_rowHeight);
  fill();
}

// Builds the rows within reach that do not exist yet. Built rows are kept, so scrolling back costs
// nothing, and a call with nothing new to show is cheap enough for every scroll step.
void LazyRowColumn::fill() {
  // A hidden column has no useful position in the viewport; the next show event calls this again.
  if (!isVisible() || m_count == 0) return;
  // Without a scroll area around the column these limits stay, and all rows are built at once.
  int first = 0;
  int last = m_count - 1;
  // Within a screen above and below what the view shows.
  if (m_scroll && m_scroll->viewport()->isAncestorOf(this)) {
    const QWidget* viewport = m_scroll->viewport();
    // The viewport's upper edge in the column's own coordinates: positive once the column has
    // scrolled past that edge, negative while it starts further down.
    const int top = mapFrom(viewport, QPoint(0, 0)).y();
    const int reach = viewport->height();
    // With rows of 50, a viewport of 600 and a top of 1000, the rows from (1000 - 600) / 50 = 8 to
    // (1000 + 1200) / 50 = 44 are built. For a column far below, say a top of -2000, last becomes
    // -16 and the loop does not run.
    first = std::max(0, (top - reach) / m_rowHeight);
    last = std::min(m_count - 1, (top + 2 * reach) / m_rowHeight);
  }
  for (int i = first; i <= last; ++i) {
    if (m_rows.contains(i)) continue;
    QWidget* row = m_build(i);
    row->setParent(this);
    row->setGeometry(0, i * m_rowHeight, width(), m_rowHeight);
    // A child added to a parent that is already visible stays hidden until it is shown explicitly.
    row->show();
    m_rows.insert(i, row);
  }
}

// ---- TreeNode

TreeNodeHeader::TreeNodeHeader(const QString& icon, const QString& title, const QString& subtitle, bool compact,
                               QWidget* parent)
    : HoverClickWidget(parent), m_icon(icon), m_title(title), m_subtitle(subtitle), m_compact(compact) {
  setObjectName(QStringLiteral("tree-node-header"));
  setCursor(Qt::PointingHandCursor);
  setAccessibleName(title);
  setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
  setFocusRingRadius(kCardRadius);
}

// The vertical policy is Fixed, so 60 or 70 is the real height; the 240 is only a wish that the
// layout may stretch.
QSize TreeNodeHeader::sizeHint() const { return QSize(240, m_compact ? 60 : 70); }

// Only switches the chevron. The state that counts is the TreeNode's, which sets this one along
// with its own.
void TreeNodeHeader::setExpanded(bool expanded) {
  m_expanded = expanded;
  update();
}

void TreeNodeHeader::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  painter.setRenderHint(QPainter::Antialiasing);
  if (isHovered()) {
    painter.setPen(Qt::NoPen);
    painter.setBrush(AppColors::faintSurface());
    painter.drawRoundedRect(QRectF(rect()), kCardRadius, kCardRadius);
  }
  const int pad = m_compact ? 12 : 16;
  const int iconSize = m_compact ? 22 : 24;
  const int gap = m_compact ? 12 : 16;
  const int chevron = 24;
  AppAssets::paintIcon(painter, m_icon, AppColors::primary(),
                       QRect(pad, (height() - iconSize) / 2, iconSize, iconSize), iconSize);
  AppAssets::paintIcon(painter, m_expanded ? QStringLiteral("expand_less") : QStringLiteral("expand_more"),
                       AppColors::secondaryText(), QRect(width() - pad - chevron, (height() - chevron) / 2, chevron, chevron),
                       chevron);
  const int textLeft = pad + iconSize + gap;
  // In a regular header 400 wide the text starts at 16 + 24 + 16 = 56 and gets 400 - 56 - 16 - 24
  // - 8 = 296, the 8 being the gap before the chevron. The clamp keeps a very narrow header from
  // asking for a negative width.
  const int textWidth = std::max(0, width() - textLeft - pad - chevron - 8);
  const QFont titleFont = TextStyles::titleMedium().withSize(m_compact ? 15 : 16).withWeight(600).font();
  const QFont subtitleFont = TextStyles::bodySmall().font();
  const QFontMetrics titleMetrics(titleFont);
  const QFontMetrics subtitleMetrics(subtitleFont);
  // Title, a gap of 2 and subtitle are centred as one block, using the real font heights.
  const int lines = titleMetrics.height() + 2 + subtitleMetrics.height();
  const int top = (height() - lines) / 2;
  painter.setFont(titleFont);
  painter.setPen(AppColors::white());
  painter.drawText(QRect(textLeft, top, textWidth, titleMetrics.height()), Qt::AlignLeft | Qt::AlignVCenter,
                   titleMetrics.elidedText(m_title, Qt::ElideRight, textWidth));
  painter.setFont(subtitleFont);
  painter.setPen(AppColors::secondaryText());
  painter.drawText(QRect(textLeft, top + titleMetrics.height() + 2, textWidth, subtitleMetrics.height()),
                   Qt::AlignLeft | Qt::AlignVCenter, subtitleMetrics.elidedText(m_subtitle, Qt::ElideRight, textWidth));
}

TreeNode::TreeNode(const QString& nodeId, const QString& icon, const QString& title, const QString& subtitle,
                   bool expanded, bool compact, std::function<QWidget*()> buildBody, QWidget* parent)
    : QWidget(parent), m_buildBody(std::move(buildBody)) {
  setObjectName(nodeId);
  m_column = new QVBoxLayout(this);
  m_column->setContentsMargins(0, 0, 0, 0);
  m_column->setSpacing(0);
  m_header = new TreeNodeHeader(icon, title, subtitle, compact);
  m_column->addWidget(m_header);
  // The state is switched before toggled() goes out, so a receiver finds the body already built
  // and shown or hidden.
  connect(m_header, &HoverClickWidget::clicked, this, [this] {
    setExpanded(!m_expanded);
    Q_EMIT toggled(m_expanded);
  });
  // Sets the first state without toggled(), so a default is not stored in TreeFolding as if the
  // user had chosen it.
  setExpanded(expanded);
}

QString TreeNode::title() const { return m_header->title(); }
QString TreeNode::subtitle() const { return m_header->subtitle(); }

// The body is built on the first opening and from then on only hidden and shown, so its rows
// survive folding. A node that is never opened costs just its header.
void TreeNode::setExpanded(bool expanded) {
  m_expanded = expanded;
  m_header->setExpanded(expanded);
  if (expanded && !m_body) {
    m_body = m_buildBody();
    m_column->addWidget(m_body);
  }
  if (m_body) m_body->setVisible(expanded);
}

void TreeNode::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  painter.setRenderHint(QPainter::Antialiasing);
  painter.setPen(QPen(AppColors::hairline(), 1));
  painter.setBrush(AppColors::surface());
  painter.drawRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), kCardRadius, kCardRadius);
}

// ---- DeckLabelTree

DeckLabelTree::DeckLabelTree(QList<Deck> decks, QList<LabelHint> labels, bool enabled,
                             DeckLabelTreeCallbacks callbacks, TreeFolding* folding, bool compact,
                             QWidget* parent)
    : QWidget(parent),
      m_decks(std::move(decks)),
      m_labels(std::move(labels)),
      m_enabled(enabled),
      m_callbacks(std::move(callbacks)),
      m_folding(folding),
      m_compact(compact) {
  setObjectName(QStringLiteral("deck-label-tree"));
  ensureSettingsIcons();
  auto* outer = new QVBoxLayout(this);
  outer->setContentsMargins(0, 0, 0, 0);
  // Uses the compact flag passed in, as the real width is not known yet; resizeEvent() corrects it
  // if the guess was wrong.
  build();
}

QString DeckLabelTree::connectedLabelsText(int count) { return plural(count, " connected label"); }

void DeckLabelTree::resizeEvent(QResizeEvent* event) {
  QWidget::resizeEvent(event);
  // Only crossing the limit causes a rebuild; other changes of width are left to the layouts. The
  // flag is updated at once, so further resizes before the timer fires are compared with the new
  // state.
  const bool compact = width() < kCompactBelow;
  if (compact == m_compact) return;
  m_compact = compact;
  // Rebuilt once the resize has been handled: the new rows change the height.
  QTimer::singleShot(0, this, [this] { build(); });
}

// Replaces the whole content. The old widgets live on until the event loop deletes them, so they
// are taken out of the layout and hidden first; otherwise old and new cards could show together.
void DeckLabelTree::build() {
  if (m_content) {
    layout()->removeWidget(m_content);
    m_content->hide();
    m_content->deleteLater();
  }
  // The stored pointers belong to the content being discarded and must not outlive it.
  m_nodes.clear();
  m_content = new QWidget;
  auto* column = new QVBoxLayout(m_content);
  column->setContentsMargins(0, 0, 0, 0);
  column->setSpacing(m_compact ? 8 : 12);
  layout()->addWidget(m_content);
  // Both lists must be empty. With labels but no decks, the card for labels without a deck is
  // still shown.
  if (m_decks.isEmpty() && m_labels.isEmpty()) {
    auto* empty = new QWidget;
    empty->setObjectName(QStringLiteral("deck-label-tree-empty"));
    // Lets a plain QWidget draw the background and border of its style sheet. The selector by
    // object name keeps the border off the text inside.
    empty->setAttribute(Qt::WA_StyledBackground);
    empty->setStyleSheet(QStringLiteral("#deck-label-tree-empty { background: %1; border: 1px solid %2; "
                                        "border-radius: %3px; }")
                             .arg(AppColors::surface().name(), AppColors::hairline().name(QColor::HexArgb))
                             .arg(kCardRadius));
    auto* inner = new QVBoxLayout(empty);
    inner->setContentsMargins(24, 32, 24, 32);
    auto* text = new TextView(QStringLiteral("Create a deck to start organizing your flashcards."),
                              TextStyles::bodyMedium().withColor(AppColors::secondaryText()));
    text->setAlignment(Qt::AlignHCenter | Qt::AlignTop);
    inner->addWidget(text);
    column->addWidget(empty);
    return;
  }
  for (const Deck& deck : m_decks) {
    const QList<LabelHint> under = labelsUnderDeck(m_labels, deck.id);
    // Deck cards start folded. The lambda holds copies of the deck and its labels, because it may
    // run long after this loop has ended.
    TreeNode* node = addNode(QStringLiteral("deck-node-") + deck.id, QStringLiteral("round/style"), deck.name,
                             connectedLabelsText(int(under.size())), false,
                             [this, deck, under] { return buildDeckBody(deck, under); });
    column->addWidget(node);
  }
  const QList<LabelHint> loose = labelsWithoutDeck(m_labels);
  // This card is present even with no loose labels, but starts open only when there are some.
  TreeNode* node = addNode(QStringLiteral("unconnected-labels-node"), QStringLiteral("label"),
                           QStringLiteral("Labels without a deck"),
                           QString::number(loose.size()) + QStringLiteral(" labels"), !loose.isEmpty(),
                           [this, loose] { return buildUnconnectedBody(loose); });
  column->addWidget(node);
}

TreeNode* DeckLabelTree::addNode(const QString& nodeId, const QString& icon, const QString& title,
                                 const QString& subtitle, bool startExpanded,
                                 std::function<QWidget*()> buildBody) {
  // A stored state wins over the default: if the user has folded the card of loose labels, the
  // lookup gives false and it stays folded after a rebuild, although startExpanded is true.
  const bool expanded = m_folding ? m_folding->isExpanded(nodeId).value_or(startExpanded) : startExpanded;
  auto* node = new TreeNode(nodeId, icon, title, subtitle, expanded, m_compact, std::move(buildBody));
  // The folding is not owned here and may be null. When given, it must live as long as the tree,
  // since the handler writes to it through this pointer.
  TreeFolding* folding = m_folding;
  connect(node, &TreeNode::toggled, this, [folding, nodeId](bool open) {
    if (folding) folding->setExpanded(nodeId, open);
  });
  m_nodes.append(node);
  return node;
}

// Everything a row needs is copied into the builder, which runs later while the user scrolls. The
// compact flag stays as it was at this moment; that is enough, because a change of it leads to
// build(), which replaces the column.
QWidget* DeckLabelTree::rowsOf(const QList<LabelHint>& labels) {
  const bool compact = m_compact;
  const bool enabled = m_enabled;
  const DeckLabelTreeCallbacks callbacks = m_callbacks;
  return new LazyRowColumn(int(labels.size()), compact ? LabelTreeRow::kDenseHeight : LabelTreeRow::kHeight,
                           [labels, compact, enabled, callbacks](int i) -> QWidget* {
                             return new LabelTreeRow(labels.at(i), compact, enabled, callbacks.editLabel,
                                                     callbacks.deleteLabel, callbacks.editLabelConnections);
                           });
}

QWidget* DeckLabelTree::buildDeckBody(const Deck& deck, const QList<LabelHint>& labels) {
  auto* body = new QWidget;
  auto* column = new QVBoxLayout(body);
  column->setContentsMargins(0, 0, 0, 8);
  column->setSpacing(0);
  auto* buttons = new QHBoxLayout;
  buttons->setContentsMargins(m_compact ? 8 : 12, 0, 12, 4);
  buttons->setSpacing(4);
  // A reference here, but each lambda below captures cb by value and so holds its own copy of the
  // callbacks.
  const DeckLabelTreeCallbacks& cb = m_callbacks;
  buttons->addWidget(smallTextButton(
      QStringLiteral("New label in this deck"), QStringLiteral("round/add"),
      QStringLiteral("create-label-in-deck-") + deck.id, m_enabled,
      [cb, id = deck.id] {
        if (cb.createLabelInDeck) cb.createLabelInDeck(id);
      },
      body));
  // A system deck cannot be edited or deleted, but still takes new labels and connections.
  if (!deck.isSystem) {
    buttons->addWidget(smallTextButton(
        QStringLiteral("Edit"), QStringLiteral("round/edit"), QStringLiteral("edit-deck-") + deck.id,
        m_enabled,
        [cb, deck] {
          if (cb.editDeck) cb.editDeck(deck);
        },
        body));
    buttons->addWidget(smallTextButton(
        QStringLiteral("Delete"), QStringLiteral("round/delete"), QStringLiteral("delete-deck-") + deck.id,
        m_enabled,
        [cb, deck] {
          if (cb.deleteDeck) cb.deleteDeck(deck);
        },
        body, AppColors::error()));
  }
  buttons->addStretch();
  column->addLayout(buttons);
  // The text stands in for the rows, since a LazyRowColumn with no rows would have a height of 0
  // and leave the card looking blank.
  if (labels.isEmpty())
    column->addWidget(greyLine(QStringLiteral("No labels in this deck")));
  else
    column->addWidget(rowsOf(labels));
  auto* connectRow = new QHBoxLayout;
  connectRow->setContentsMargins(m_compact ? 8 : 12, 4, 12, 0);
  connectRow->addWidget(smallTextButton(
      QStringLiteral("Connect labels"), QStringLiteral("link"),
      QStringLiteral("manage-deck-labels-") + deck.id, m_enabled,
      [cb, deck] {
        if (cb.editDeckLabels) cb.editDeckLabels(deck);
      },
      body));
  connectRow->addStretch();
  column->addLayout(connectRow);
  return body;
}

QWidget* DeckLabelTree::buildUnconnectedBody(const QList<LabelHint>& labels) {
  // Here the text line is itself the body; TreeNode only shows and hides what it is given, so it
  // needs no container.
  if (labels.isEmpty()) return greyLine(QStringLiteral("Every label belongs to a deck"));
  auto* body = new QWidget;
  auto* column = new QVBoxLayout(body);
  column->setContentsMargins(0, 0, 0, 8);
  column->addWidget(rowsOf(labels));
  return body;
}
