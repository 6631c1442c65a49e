#pragma once

// The choice controls of the collection dialog: the visibility tile and the
// parent collection drop-down.

#include "ui/kit/hover_click_widget.h"

#include <QList>
#include <QString>
#include <QWidget>

#include <optional>

class AppTextField;
class IconView;
class TextView;

// An icon, a title and a description; the selected tile is tinted with the
// accent colour and has a thicker accent border. A tap selects it.
class VisibilityTile : public HoverClickWidget {
  Q_OBJECT

 public:
  VisibilityTile(const QString& value, const QString& icon, const QString& title, const QString& description,
                 QWidget* parent = nullptr);

  QString value() const { return m_value; }
  bool isSelected() const { return m_selected; }
  void setSelected(bool selected);

  bool hasHeightForWidth() const override { return true; }
  int heightForWidth(int width) const override;
  QSize sizeHint() const override;

 protected:
  void paintEvent(QPaintEvent* event) override;
  void resizeEvent(QResizeEvent* event) override;

 private:
  QString m_value;
  IconView* m_icon;
  TextView* m_title;
  TextView* m_description;
  bool m_selected = false;
};

// A read-only field labelled "Parent collection" that opens a menu of the
// offered collections.
class ParentCollectionDropdown : public QWidget {
  Q_OBJECT

 public:
  struct Choice {
    std::optional<QString> id;
    QString title;
  };

  explicit ParentCollectionDropdown(QWidget* parent = nullptr);

  void setChoices(const QList<Choice>& choices);
  QList<Choice> choices() const { return m_choices; }
  // The value and the text shown for it (a value that is not offered keeps
  // the text it is given).
  void setValue(std::optional<QString> id, const QString& shownText);
  std::optional<QString> value() const { return m_value; }
  QString shownText() const;
  AppTextField* field() const { return m_field; }
  void openMenu();
  // Chooses as the user would.
  void choose(const std::optional<QString>& id);

 Q_SIGNALS:
  void chosen(const std::optional<QString>& id);

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  AppTextField* m_field;
  QList<Choice> m_choices;
  std::optional<QString> m_value;
};
