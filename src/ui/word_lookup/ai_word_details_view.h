#pragma once

// What the service holds about a saved word, read-only: its stored AI
// explanation (Definition and Translation tabs) and its dictionary entry
// (Dictionary tab). Calls no service; the caller fetched both.

#include "core/base/json.h"
#include "core/dictionary/dictionary_records.h"

#include <QList>
#include <QString>
#include <QWidget>

#include <optional>

class QVBoxLayout;

struct AiWordDetailsArgs {
  std::optional<Json> details;  // as stored, not validated
  std::optional<DictionaryLookupResult> dictionaryResult;
  std::optional<QString> dictionaryError;
  QString word;  // the term when the details name none
  QString studyLanguage;
  QString translationLanguage;
};

struct DetailTab {
  int id = 0;
  QString icon;
  QString label;
};

class AiWordDetailsView final : public QWidget {
  Q_OBJECT

 public:
  explicit AiWordDetailsView(AiWordDetailsArgs args, QWidget* parent = nullptr);

  // New arguments; the selected tab position stays.
  void setArguments(AiWordDetailsArgs args);
  const AiWordDetailsArgs& arguments() const { return m_args; }

  QList<DetailTab> offeredTabs() const;
  // The tab drawn, or none when there is no tab.
  std::optional<DetailTab> shownTab() const;
  int selectedPosition() const { return m_selected; }
  void selectTab(int id);

  static constexpr int kBarGap = 12;

 private:
  void rebuild();
  QWidget* buildTabBar(const QList<DetailTab>& tabs, int shownId);
  QWidget* buildDefinitionTab();
  QWidget* buildTranslationTab();
  QWidget* buildDictionaryTab();

  AiWordDetailsArgs m_args;
  int m_selected = 0;
  QVBoxLayout* m_layout;
  QWidget* m_content = nullptr;
};
