/*
 * Shows one title twice, in the page frame and as centred text in its body.
 */
#include "ui/app/placeholder_screen.h"

#include "ui/kit/text_view.h"
#include "ui/shell/desktop_layout.h"
#include "ui/theme/text_styles.h"

#include <QVBoxLayout>

PlaceholderScreen::PlaceholderScreen(const QString& title, bool showBackButton, QWidget* parent)
    : QWidget(parent) {
  setObjectName(QStringLiteral("placeholder-screen"));
  auto* body = new QWidget;
  auto* column = new QVBoxLayout(body);
  m_title = new TextView(title, TextStyles::headlineMedium(), body);
  m_title->setObjectName(QStringLiteral("placeholder-title"));
  m_title->setAlignment(Qt::AlignCenter);
  // The stretch gives the title's cell the full height, and the alignment keeps the text in its
  // middle.
  column->addWidget(m_title, 1, Qt::AlignCenter);

  DesktopLayoutParams params;
  params.body = body;
  params.title = title;
  params.showBackButton = showBackButton;
  m_frame = new DesktopLayout(std::move(params), this);
  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->addWidget(m_frame);
}

// Read back from the label, so it is the text on view.
QString PlaceholderScreen::title() const { return m_title->text(); }
