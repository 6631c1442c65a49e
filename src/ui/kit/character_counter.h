#pragma once

// The "current/max" pill of TextBar: grey, amber from 80 % of the limit, red
// at the limit.

#include <QColor>
#include <QWidget>

class CharacterCounter : public QWidget {
  Q_OBJECT

 public:
  enum class Level { normal, nearLimit, limitReached };

  CharacterCounter(int current, int max, QWidget* parent = nullptr);

  void setCounts(int current, int max);
  int current() const { return m_current; }
  int max() const { return m_max; }
  QString text() const;
  Level level() const { return levelFor(m_current, m_max); }

  static Level levelFor(int current, int max);
  static QColor textColor(Level level);
  static QColor backgroundColor(Level level);

  // The whole pill's opacity (TextBar fades it with the focus).
  qreal opacity() const { return m_opacity; }
  void setOpacity(qreal opacity);

  QSize sizeHint() const override;

 protected:
  void paintEvent(QPaintEvent* event) override;

 private:
  QFont counterFont() const;

  int m_current;
  int m_max;
  qreal m_opacity = 1.0;
};
