#include "ui/word_lookup/dictionary_audio_button.h"

#include "ui/kit/glass_notification.h"
#include "ui/kit/icon_button.h"
#include "ui/kit/progress_ring.h"
#include "ui/word_lookup/ai_rendering.h"
#include "ui/word_lookup/dictionary_audio_model.h"

#include <QHBoxLayout>

#include <chrono>

DictionaryAudioButton::DictionaryAudioButton(const QString& url, const std::optional<QString>& ipa,
                                             QWidget* parent)
    : QWidget(parent), m_model(new DictionaryAudioModel(url, this)) {
  setObjectName(QStringLiteral("dictionary_audio_button"));
  const QString tooltip = ipa ? tr("Play: ") + *ipa : tr("Play pronunciation");
  m_button = new IconButton(QStringLiteral("filled/volume_up"), tooltip);
  m_button->setButtonSize(kSize);
  m_button->setIconPixelSize(18);
  m_button->setIconColor(AiAccents::dictionary());
  m_row = new QHBoxLayout(this);
  m_row->setContentsMargins(0, 0, 0, 0);
  m_row->addWidget(m_button);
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
    m_spinner = new ProgressRing(16, 2, AiAccents::dictionary());
    m_row->addWidget(m_spinner, 0, Qt::AlignCenter);
  }
  if (m_spinner) m_spinner->setVisible(loading);
  m_button->setVisible(!loading);
  m_button->setIconName(m_model->isPlaying() ? QStringLiteral("filled/pause") : QStringLiteral("filled/volume_up"));
}

void DictionaryAudioButton::onFailed() {
  if (!isVisible()) return;
  GlassNotification::show(this, tr("Could not play pronunciation audio"),
                          GlassNotificationOptions{.type = GlassNotificationType::error,
                                                   .duration = std::chrono::seconds(2)});
}
