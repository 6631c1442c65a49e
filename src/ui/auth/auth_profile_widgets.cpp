#include "ui/auth/auth_profile_widgets.h"

#include "core/config/languages.h"
#include "ui/auth/auth_icons.h"
#include "ui/kit/icon_view.h"
#include "ui/kit/text_view.h"
#include "ui/theme/app_assets.h"
#include "ui/theme/app_theme.h"

#include <QEvent>
#include <QLineEdit>
#include <QMenu>
#include <QPainter>
#include <QPainterPath>
#include <QVBoxLayout>

namespace {
constexpr int kTileIconSpace = 40;
constexpr int kTileCheckSpace = 44;
constexpr int kTilePadding = 12;
}  // namespace

SupportedField::SupportedField(AppTextField* field, const QString& supportingText, QWidget* parent)
    : QWidget(parent), m_field(field) {
  ensureAuthIcons();
  auto* column = new QVBoxLayout(this);
  column->setContentsMargins(0, 0, 0, 0);
  column->setSpacing(4);
  column->addWidget(field);
  m_support = new TextView(supportingText, TextStyles::caption());
  m_support->setContentsMargins(16, 0, 16, 0);
  column->addWidget(m_support);
}

void SupportedField::refresh() { m_support->setVisible(m_field->shownError().isEmpty()); }

LanguageDropdown::LanguageDropdown(const QString& label, const QString& supportingText, const QString& icon,
                                   QWidget* parent)
    : SupportedField(new AppTextField(AppTextField::Options{.label = label, .leadingIcon = icon}),
                     supportingText, parent) {
  QLineEdit* line = field()->lineEdit();
  line->setReadOnly(true);
  line->setCursor(Qt::PointingHandCursor);
  line->installEventFilter(this);
  field()->setTrailingWidget(new IconView(QStringLiteral("arrow_drop_down"), AppTheme::iconColor(), 24));
}

void LanguageDropdown::setValue(const QString& code) {
  m_value = code;
  field()->setText(languageOption(code).name);
}

void LanguageDropdown::choose(const QString& code) {
  if (!m_choiceEnabled) return;
  setValue(code);
  Q_EMIT chosen(code);
}

void LanguageDropdown::openMenu() {
  QMenu menu(this);
  menu.setObjectName(QStringLiteral("language-menu"));
  for (const auto& option : languageOptions()) {
    QAction* action = menu.addAction(option.name);
    action->setData(option.code);
    action->setCheckable(true);
    action->setChecked(option.code == m_value);
  }
  menu.setMinimumWidth(field()->width());
  if (QAction* picked = menu.exec(field()->mapToGlobal(QPoint(0, field()->box()->height())))) {
    choose(picked->data().toString());
  }
}

bool LanguageDropdown::eventFilter(QObject* watched, QEvent* event) {
  if (watched == field()->lineEdit() && field()->isEnabled()) {
    if (AppForm::opensDropdown(event)) {
      openMenu();
      return true;
    }
  }
  return SupportedField::eventFilter(watched, event);
}

CheckTile::CheckTile(const QString& title, const QString& subtitle, const QString& icon, QWidget* parent)
    : QAbstractButton(parent), m_icon(icon) {
  ensureAuthIcons();
  setCheckable(true);
  setCursor(Qt::PointingHandCursor);
  setFocusPolicy(Qt::StrongFocus);
  m_title = new TextView(title, TextStyles::bodyLarge().primary(), this);
  m_subtitle = new TextView(subtitle, TextStyles::bodySmall().withColor(AppColors::secondaryText()), this);
  m_title->setAttribute(Qt::WA_TransparentForMouseEvents);
  m_subtitle->setAttribute(Qt::WA_TransparentForMouseEvents);
  setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
}

int CheckTile::heightForWidth(int width) const {
  const int textWidth = std::max(1, width - kTileIconSpace - kTileCheckSpace);
  return 2 * kTilePadding + m_title->heightForWidth(textWidth) + 2 + m_subtitle->heightForWidth(textWidth);
}

QSize CheckTile::sizeHint() const { return QSize(360, heightForWidth(360)); }

void CheckTile::resizeEvent(QResizeEvent* event) {
  QAbstractButton::resizeEvent(event);
  const int textWidth = std::max(1, width() - kTileIconSpace - kTileCheckSpace);
  const int titleHeight = m_title->heightForWidth(textWidth);
  m_title->setGeometry(kTileIconSpace, kTilePadding, textWidth, titleHeight);
  m_subtitle->setGeometry(kTileIconSpace, kTilePadding + titleHeight + 2, textWidth,
                          m_subtitle->heightForWidth(textWidth));
}

void CheckTile::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  painter.setRenderHint(QPainter::Antialiasing);
  const QColor iconColor = isEnabled() ? AppTheme::iconColor() : AppColors::mutedText();
  AppAssets::paintIcon(painter, m_icon, iconColor, QRectF(0, kTilePadding, 24, 24), 24);

  const QRectF box(width() - kTileCheckSpace + (kTileCheckSpace - 20) / 2.0, (height() - 20) / 2.0, 20, 20);
  QPainterPath path;
  path.addRoundedRect(box.adjusted(1, 1, -1, -1), 3, 3);
  if (isChecked()) {
    painter.fillPath(path, AppColors::primary());
    AppAssets::paintIcon(painter, QStringLiteral("check"), AppColors::white(), box.adjusted(2, 2, -2, -2),
                         16);
  } else {
    painter.setPen(QPen(AppColors::secondaryText(), 2));
    painter.drawPath(path);
  }
  if (hasFocus()) {
    painter.setPen(QPen(AppColors::withOpacity(AppColors::primary(), 0.6), 1));
    painter.drawRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), 8, 8);
  }
}
