/*
 * Turns typed text into a list of tags and shows each as a chip in a wrapping area that also holds
 * the entry. Enter hands the whole entry to _addTag(), while a comma goes through
 * _handleChanged(), which hands over the pieces one at a time. An addition and a removal both
 * change _tags first, then rebuild the chips and the counter from it, and call on-changed last, so
 * the callback meets a widget that is up to date.
 */
#include "ui/library/tags_input_field.h"

#include "ui/kit/decorated_box.h"
#include "ui/kit/flow_layout.h"
#include "ui/kit/icon_button.h"
#include "ui/kit/icon_view.h"
#include "ui/kit/text_view.h"
#include "ui/library/library_icons.h"
#include "ui/theme/app_colors.h"
#include "ui/theme/app_theme.h"
#include "ui/theme/text_styles.h"

#include <QFontMetrics>
#include <QHBoxLayout>
#include <QRegularExpression>
#include <QVBoxLayout>

namespace {

constexpr int kEntryMinWidth = 140;
constexpr int kAreaMinHeight = 48;

// The entry: as wide as its hint or text needs, never below 140.
class TagEntry : public QLineEdit {
 public:
  using QLineEdit::QLineEdit;
  // A text 200 pixels wide gives 216, and one of 100 gives the minimum of 140. An empty entry
  // measures its hint instead.
  QSize sizeHint() const override {
    const QFontMetrics metrics(font());
    const QString shown = text().isEmpty() ? placeholderText() : text();
    const int width = metrics.horizontalAdvance(shown) + 16;
    return QSize(std::max(kEntryMinWidth, width), QLineEdit::sizeHint().height());
  }
  QSize minimumSizeHint() const override {
    return QSize(kEntryMinWidth, QLineEdit::minimumSizeHint().height());
  }
};

TextStyle counterStyle(bool atLimit) {
  return TextStyles::bodySmall().withColor(atLimit ? AppColors::error() : AppColors::secondaryText());
}

}  // namespace

// The initial tags are taken as they come, neither cleaned nor cut to the maximum.
TagsInputField::TagsInputField(Params params, QWidget* parent)
    : QWidget(parent), m_params(std::move(params)), _tags(m_params.initialTags) {
  ensureLibraryIcons();
  setObjectName(QStringLiteral("tags-input"));
  auto* column = new QVBoxLayout(this);
  column->setContentsMargins(0, 0, 0, 0);
  column->setSpacing(8);

  auto* header = new QHBoxLayout();
  header->setContentsMargins(0, 0, 0, 0);
  header->addWidget(new TextView(m_params.label, TextStyles::labelLarge().primary()), 1);
  m_counter = new TextView(QString(), counterStyle(false));
  m_counter->setObjectName(QStringLiteral("tags-counter"));
  m_counter->setWordWrap(false);
  header->addWidget(m_counter, 0, Qt::AlignRight);
  column->addLayout(header);

  BoxDecoration decoration;
  decoration.radius = 12;
  decoration.color = AppTheme::inputDecorationTheme().fill;
  decoration.border = AppTheme::inputDecorationTheme().enabledBorder;
  m_area = new DecoratedBox(decoration);
  m_area->setObjectName(QStringLiteral("tags-area"));
  m_area->setMinimumHeight(kAreaMinHeight);
  m_flow = new FlowLayout(m_area, 8, 8);
  m_flow->setContentsMargins(12, 8, 12, 8);
  column->addWidget(m_area);

  // A child of the area from the start, because rebuildChips() puts it into the layout only while
  // there are tags.
  m_tagIcon = new IconView(QStringLiteral("round/local_offer"), AppColors::secondaryText(), 16, m_area);
  m_tagIcon->setObjectName(QStringLiteral("tags-icon"));

  _controller = new TagEntry(m_area);
  _controller->setObjectName(QStringLiteral("tags-entry"));
  _controller->setPlaceholderText(m_params.hint);
  _controller->setAccessibleName(m_params.label);
  _controller->setFrame(false);
  _controller->setFont(TextStyles::bodyMedium().font());
  QPalette palette = _controller->palette();
  palette.setColor(QPalette::PlaceholderText, AppColors::mutedText());
  palette.setColor(QPalette::Text, AppColors::white());
  _controller->setPalette(palette);
  _controller->setStyleSheet(
      QStringLiteral("QLineEdit { background: transparent; border: none; color: white; }"));
  connect(_controller, &QLineEdit::returnPressed, this, [this] { _addTag(_controller->text()); });
  connect(_controller, &QLineEdit::textChanged, this, [this](const QString& text) {
    // The size hint follows the text, so the layout must ask for it again; a longer text may push
    // the entry onto another row.
    _controller->updateGeometry();
    remeasure();
    _handleChanged(text);
  });

  QSizePolicy policy(QSizePolicy::Preferred, QSizePolicy::Preferred);
  // The chips wrap, so a narrower field needs more height.
  policy.setHeightForWidth(true);
  setSizePolicy(policy);
  rebuildChips();
}

QString TagsInputField::counterText() const {
  return QStringLiteral("%1/%2").arg(_tags.size()).arg(m_params.maxTags);
}

// Compares the exact letter case, unlike the duplicate check in _addTag().
QWidget* TagsInputField::chip(const QString& tag) const {
  for (QWidget* chip : m_chips) {
    if (chip->property("tag").toString() == tag) return chip;
  }
  return nullptr;
}

// Cleans the text, takes its first word and refuses it when it is empty, over the maximum or
// already set. "#new wave" becomes "new wave" and gives "new"; "a#b" gives "a". A refusal returns
// before anything is changed.
bool TagsInputField::_addTag(const QString& text) {
  QString cleaned = text.trimmed();
  cleaned.replace(QLatin1Char('#'), QLatin1Char(' '));
  cleaned = cleaned.trimmed();
  if (cleaned.isEmpty()) return false;
  // With Unicode properties on, \s also matches blanks outside ASCII, such as the no-break space.
  static const QRegularExpression blanks(QStringLiteral("\\s+"),
                                         QRegularExpression::UseUnicodePropertiesOption);
  const QString tag = cleaned.section(blanks, 0, 0);
  if (tag.isEmpty()) return false;
  if (_tags.size() >= m_params.maxTags) return false;
  for (const QString& existing : _tags) {
    if (existing.compare(tag, Qt::CaseInsensitive) == 0) return false;
  }
  _tags.append(tag);
  _controller->clear();
  rebuildChips();
  notify();
  return true;
}

// Adds each piece before the last comma and leaves the rest in the entry: "a,b,c" adds "a" and "b"
// and keeps "c", while "a," leaves it empty. The pieces are split off first because _addTag()
// clears the entry.
void TagsInputField::_handleChanged(const QString& text) {
  // Setting the field's text below comes back here; that pass has no work.
  if (m_handling || !text.contains(QLatin1Char(','))) return;
  m_handling = true;
  const QStringList pieces = text.split(QLatin1Char(','));
  for (qsizetype i = 0; i + 1 < pieces.size(); ++i) _addTag(pieces.at(i));
  const QString rest = pieces.last();
  _controller->setText(rest);
  _controller->setCursorPosition(static_cast<int>(rest.size()));
  m_handling = false;
}

void TagsInputField::_removeTag(const QString& tag) {
  _tags.removeOne(tag);
  rebuildChips();
  notify();
}

void TagsInputField::notify() {
  if (m_params.onChanged) m_params.onChanged(QStringList(_tags));
}

// Builds the row anew from _tags: the icon if there are tags, the chips in list order, then the
// entry. Deleting a layout item does not delete its widget, so the icon and the entry survive and
// are added again.
void TagsInputField::rebuildChips() {
  while (m_flow->count() > 0) delete m_flow->takeAt(0);
  // A chip's own close button may be what asked for this: chips go later.
  for (QWidget* chip : m_chips) {
    chip->hide();
    chip->deleteLater();
  }
  m_chips.clear();

  m_tagIcon->setVisible(!_tags.isEmpty());
  if (!_tags.isEmpty()) m_flow->addWidget(m_tagIcon);
  BoxDecoration chipLook;
  chipLook.radius = 16;
  chipLook.color = AppColors::withOpacity(AppColors::accent(), 0.18);
  chipLook.border = BorderSide{AppColors::withOpacity(AppColors::accent(), 0.45), 1};
  for (const QString& tag : _tags) {
    auto* chip = new DecoratedBox(chipLook, m_area);
    chip->setObjectName(QStringLiteral("tag-chip"));
    chip->setProperty("tag", tag);
    auto* row = new QHBoxLayout(chip);
    row->setContentsMargins(12, 4, 4, 4);
    row->setSpacing(2);
    auto* text = new TextView(QStringLiteral("#") + tag, TextStyles::bodySmall().primary());
    text->setWordWrap(false);
    row->addWidget(text, 0, Qt::AlignVCenter);
    auto* close = new IconButton(QStringLiteral("round/close"), QStringLiteral("Remove tag"));
    close->setObjectName(QStringLiteral("tag-chip-remove"));
    close->setButtonSize(22);
    close->setIconPixelSize(14);
    row->addWidget(close, 0, Qt::AlignVCenter);
    // The lambda holds its own copy of the tag, so the name stays valid while _removeTag() takes
    // it out of the list.
    connect(close, &IconButton::clicked, this, [this, tag] { _removeTag(tag); });
    chip->show();
    m_chips.append(chip);
    m_flow->addWidget(chip);
  }
  m_flow->addWidget(_controller);

  // The counter is refreshed here because every change of _tags ends in this method; at 12 of 12
  // it takes the error colour.
  const bool atLimit = counterIsAtLimit();
  m_counter->setText(counterText());
  m_counter->setStyle(counterStyle(atLimit));
  m_counter->setProperty("atLimit", atLimit);
  remeasure();
}

void TagsInputField::remeasure() {
  m_area->updateGeometry();
  updateGeometry();
}

void TagsInputField::showEvent(QShowEvent* event) {
  QWidget::showEvent(event);
  // Sizes measured before the views were polished may be off.
  remeasure();
}
