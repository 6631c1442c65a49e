#pragma once

// The pages of the settings screen's tabs, each bound to the one view-model
// and refreshed from it: subtitles, storage, languages and AI. The workspace
// page is workspace_page, the decks and labels page decks_labels_page.

#include <QWidget>

#include <optional>

class LabelSettingsViewModel;
class FontSizeOption;
class LanguageDropdown;
class ProviderChoice;
class QScrollArea;
class QVBoxLayout;
class StyledButton;
class TextView;
class ToggleSwitch;

// A vertically scrolling page with a 24 margin; `maxWidth` centres its
// content at most that wide. Its content is rebuilt by the subclasses.
class SettingsScrollPage : public QWidget {
  Q_OBJECT

 public:
  explicit SettingsScrollPage(std::optional<int> maxWidth, QWidget* parent = nullptr);

 protected:
  QVBoxLayout* column() const { return m_column; }
  // Drops everything below the header.
  void clearBody();
  QVBoxLayout* body() const { return m_body; }

 private:
  QScrollArea* m_scroll;
  QVBoxLayout* m_column;
  QVBoxLayout* m_body;
};

class SubtitlesPage final : public SettingsScrollPage {
  Q_OBJECT

 public:
  explicit SubtitlesPage(LabelSettingsViewModel* vm, QWidget* parent = nullptr);
  void refresh();

 private:
  LabelSettingsViewModel* m_vm;
  FontSizeOption* m_options[3];
};

class StoragePage final : public SettingsScrollPage {
  Q_OBJECT

 public:
  explicit StoragePage(LabelSettingsViewModel* vm, QWidget* parent = nullptr);
  void refresh();

 private:
  QWidget* buildUsageCard();

  LabelSettingsViewModel* m_vm;
  QString m_shownKey;
};

class LanguagesPage final : public SettingsScrollPage {
  Q_OBJECT

 public:
  explicit LanguagesPage(LabelSettingsViewModel* vm, QWidget* parent = nullptr);
  void refresh();

 private:
  LabelSettingsViewModel* m_vm;
  LanguageDropdown* m_study;
  LanguageDropdown* m_translation;
  TextView* m_sameWarning;
  StyledButton* m_save;
};

class AiPage final : public SettingsScrollPage {
  Q_OBJECT

 public:
  explicit AiPage(LabelSettingsViewModel* vm, QWidget* parent = nullptr);
  void refresh();

 private:
  QWidget* buildProviderCard();
  QWidget* buildExternalProviderPicker();
  void refreshUsage();

  LabelSettingsViewModel* m_vm;
  ToggleSwitch* m_internal;
  QWidget* m_picker;
  QList<ProviderChoice*> m_choices;
  QVBoxLayout* m_usageSlot;
  QString m_usageKey;
};
