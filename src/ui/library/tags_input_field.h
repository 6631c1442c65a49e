#pragma once

// The chip editor of up to twelve tags: a header with the label and the
// "<count>/<maximum>" counter, and one bordered area holding a tag icon, a
// "#tag" chip per tag and the entry. A tag is added on Enter or for each
// piece before a comma; it is the first word of the entry with every "#"
// made a blank, and a tag already set in any letter case is refused. A
// refused entry stays in the field. The caller keeps its own list current
// through on-changed; later changes of the initial tags are not picked up.

#include <QLineEdit>
#include <QStringList>
#include <QWidget>

#include <functional>

class FlowLayout;
class TextView;
class IconView;

class TagsInputField : public QWidget {
  Q_OBJECT

 public:
  struct Params {
    QStringList initialTags;
    // Receives its own copy of the list after each addition and removal.
    std::function<void(const QStringList&)> onChanged;
    QString label = QStringLiteral("Tags");
    QString hint = QStringLiteral("Add a tag, press Enter or comma");
    int maxTags = 12;
  };

  explicit TagsInputField(Params params, QWidget* parent = nullptr);

  QStringList tags() const { return _tags; }
  QLineEdit* entry() const { return _controller; }
  TextView* counter() const { return m_counter; }
  QString counterText() const;
  bool counterIsAtLimit() const { return _tags.size() >= m_params.maxTags; }
  // The chip of a tag, or nullptr.
  QWidget* chip(const QString& tag) const;
  IconView* tagIcon() const { return m_tagIcon; }

  // Adds the tag that `text` gives, if any; true when one was added (and the
  // entry cleared).
  bool _addTag(const QString& text);
  void _handleChanged(const QString& text);
  void _removeTag(const QString& tag);

 protected:
  void showEvent(QShowEvent* event) override;

 private:
  void rebuildChips();
  // The wrapped area may need another height: the layouts above cache it.
  void remeasure();
  void notify();

  Params m_params;
  QStringList _tags;
  QLineEdit* _controller;
  TextView* m_counter;
  QWidget* m_area;
  FlowLayout* m_flow;
  IconView* m_tagIcon;
  QList<QWidget*> m_chips;
  bool m_handling = false;
};
