#pragma once

// The compact button that plays one pronunciation: a speaker, a pause icon
// while playing, a small spinner (not pressable) while the sound opens.
// A failure shown to the user ends in a two-second error notification.

#include <QString>
#include <QWidget>

#include <optional>

class DictionaryAudioModel;
class IconButton;
class ProgressRing;

class DictionaryAudioButton final : public QWidget {
  Q_OBJECT

 public:
  DictionaryAudioButton(const QString& url, const std::optional<QString>& ipa, QWidget* parent = nullptr);
  ~DictionaryAudioButton() override;

  DictionaryAudioModel* model() const { return m_model; }
  IconButton* button() const { return m_button; }
  // Made at the first press; nullptr before.
  ProgressRing* spinner() const { return m_spinner; }

  static constexpr int kSize = 28;
  static constexpr int kSpinnerSize = 16;

 private:
  void refresh();
  void onFailed();

  DictionaryAudioModel* m_model;
  IconButton* m_button;
  ProgressRing* m_spinner = nullptr;
};
