#include "ui/word_lookup/dictionary_audio_button.h"

#include "ui/kit/glass_notification.h"
#include "ui/kit/icon_button.h"
#include "ui/kit/progress_ring.h"
#include "ui/word_lookup/ai_rendering.h"
#include "ui/word_lookup/dictionary_audio_model.h"

#include <chrono>

DictionaryAudioButton::DictionaryAudioButton(const QString& url, const std::optional<QString>& ipa,
                                             QWidget* parent)
    : QWidget(parent), m_model(new DictionaryAudioModel(url, this)) {
  setObjectName(QStringLiteral("dictionary_audio_button"));
  const QString tooltip = ipa ? tr("Play: ") + *ipa : tr("Play pronunciation");
  // The button fills the widget, the spinner sits in its middle: placed by
  // hand, as a layout per button cost more than the button.
  m_button = new IconButton(QStringLiteral("filled/volume_up"), tooltip, this);
  m_button->setButtonSize(kSize);
  m_button->setIconPixelSize(18);
  m_button->setIconColor(AiAccents::dictionary());
  m_button->move(0, 0);
  setFixedSize(kSize, kSize);
  connect(m_button, &QAbstractButton::clicked, m_model, &DictionaryAudioModel::press);
  connect(m_model, &DictionaryAudioModel::changed, this, &DictionaryAudioButton::refresh);
  connect(m_model, &DictionaryAudioModel::failed, this, &DictionaryAudioButton::onFailed);
  refresh();
}

DictionaryAudioButton::~DictionaryAudioButton() = default;

void DictionaryAudioButton::refresh() {
  const bool loading = m_model->isLoading();
  // The spinner is made at the first load: a dictionary entry shows several
  // buttons, and most are never pressed.
  if (loading && !m_spinner) {
    m_spinner = new ProgressRing(kSpinnerSize, 2, AiAccents::dictionary(), this);
    m_spinner->move((kSize - kSpinnerSize) / 2, (kSize - kSpinnerSize) / 2);
  }
  if (m_spinner) m_spinner->setVisible(loading);
  if (m_button->isHidden() != loading) m_button->setVisible(!loading);
  m_button->setIconName(m_model->isPlaying() ? QStringLiteral("filled/pause") : QStringLiteral("filled/volume_up"));
}

void DictionaryAudioButton::onFailed() {
  if (!isVisible()) return;
  GlassNotification::show(this, tr("Could not play pronunciation audio"),
                          GlassNotificationOptions{.type = GlassNotificationType::error,
                                                   .duration = std::chrono::seconds(2)});
}
