#pragma once

// What both vocabulary panels' view-models hold alike: the two tabs, the
// search field's text, the loading and searching flags, the label colours
// read once, and the tasks of the panel. Each reads its saved words in its
// own way (_loadVocabulary).

#include "core/base/async.h"
#include "core/labels/label_service.h"

#include <QCoroTask>
#include <QObject>
#include <QString>

#include <exception>

class TextController;

enum class VocabularyTab { saved = 0, search = 1 };

class VocabularyPanelState : public QObject {
  Q_OBJECT
  Q_DISABLE_COPY_MOVE(VocabularyPanelState)

 public:
  ~VocabularyPanelState() override;

  // The label colours and the saved words start loading.
  void start();

  VocabularyTab selectedTab() const { return m_tab; }
  void selectTab(VocabularyTab tab);
  TextController* searchField() const { return m_searchField; }
  bool isLoading() const { return m_isLoading; }
  bool isSearching() const { return m_isSearching; }
  const LabelColors& labelColors() const { return m_labelColors; }

  virtual QCoro::Task<void> _loadVocabulary() = 0;
  QCoro::Task<void> _loadLabelColors();

 Q_SIGNALS:
  void tabChanged();
  // Saved words, their loading flag or the colours.
  void savedChanged();
  void searchChanged();

 protected:
  VocabularyPanelState(const QString& owner, QObject* parent);
  void reloadVocabulary();
  void setLoading(bool loading);
  // A failed load: reported, and the flag cleared unless a newer load runs.
  void loadFailed(const std::exception& error, const TaskScope::Load& load);

  VocabularyTab m_tab = VocabularyTab::saved;
  TextController* m_searchField;
  bool m_isLoading = false;
  bool m_isSearching = false;
  LabelColors m_labelColors;
  TaskScope m_tasks;
};
