#pragma once

// The check-box tile of the registration profile.

#include <QAbstractButton>
#include <QWidget>

#include <functional>
#include <optional>

class TextView;

// A row with an icon, a title and a subtitle, and a check box at its end;
// a click anywhere on it toggles the box.
class CheckTile : public QAbstractButton {
  Q_OBJECT

 public:
  CheckTile(const QString& title, const QString& subtitle, const QString& icon, QWidget* parent = nullptr);

  QSize sizeHint() const override;
  bool hasHeightForWidth() const override { return true; }
  int heightForWidth(int width) const override;

 protected:
  void paintEvent(QPaintEvent* event) override;
  void resizeEvent(QResizeEvent* event) override;

 private:
  TextView* m_title;
  TextView* m_subtitle;
  QString m_icon;
};
