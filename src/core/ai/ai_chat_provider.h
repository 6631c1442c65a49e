#pragma once

// Where Ask AI goes: one of three external AI chats, or the service's own AI.
// The choice is kept in the preference store under the value's name.

#include <QCoroTask>
#include <QList>
#include <QString>

#include <optional>

enum class AiChatProvider { chatGpt, gemini, claude, quorvane };

// "ChatGPT", "Gemini", "Claude", "Internal AI". The external names are also
// sent as the provider of an imported answer.
QString displayName(AiChatProvider provider);
// Every value but the service's own AI.
bool isExternal(AiChatProvider provider);
// The stored text: the value's name ("chatGpt" ... "quorvane").
QString providerName(AiChatProvider provider);
// The value of exactly that name among `candidates` (case matters).
std::optional<AiChatProvider> providerFromName(const QString& name, const QList<AiChatProvider>& candidates);

inline const QList<AiChatProvider>& allAiChatProviders() {
  static const QList<AiChatProvider> all{AiChatProvider::chatGpt, AiChatProvider::gemini,
                                         AiChatProvider::claude, AiChatProvider::quorvane};
  return all;
}

// Holds nothing; each call reaches the preference store anew. A write the
// store refuses fails the call.
class AiChatSettingsService {
 public:
  static constexpr const char* kProviderKey = "ask_ai_chat_provider";
  static constexpr const char* kExternalProviderKey = "ask_ai_external_provider";

  // chatGpt when nothing usable is stored.
  QCoro::Task<AiChatProvider> getProvider() const;
  // The last external choice; chatGpt when nothing usable is stored.
  QCoro::Task<AiChatProvider> getExternalProvider() const;
  // Writes the choice, and for an external provider also the external key,
  // so that choosing the service's own AI keeps the last external choice.
  QCoro::Task<void> setProvider(AiChatProvider provider) const;
};
