/*
 * Fills the widget with one large centred label that shows the given title.
 */
#include "screens/placeholder_screen.h"

#include <QLabel>
#include <QVBoxLayout>

PlaceholderScreen::PlaceholderScreen(const QString& title, QWidget* parent) : QWidget(parent) {
  setObjectName(QStringLiteral("placeholder-screen"));
  auto* layout = new QVBoxLayout(this);
  m_title = new QLabel(title, this);
  m_title->setObjectName(QStringLiteral("placeholder-title"));
  m_title->setTextFormat(Qt::PlainText);
  m_title->setAlignment(Qt::AlignCenter);
  QFont font = m_title->font();
  font.setPointSizeF(font.pointSizeF() * 2.0);
  font.setWeight(QFont::DemiBold);
  m_title->setFont(font);
  layout->addWidget(m_title, 1, Qt::AlignCenter);
}

// The label holds the only copy of the title; plain text format lets it come back exactly as
// given.
QString PlaceholderScreen::title() const { return m_title->text(); }
