/*
 * Maps the AI chat choices to display and storage names and keeps the user's choice under two
 * preference keys. Reading goes from the stored text through providerFromName and falls back to
 * chatGpt. Writing sets the main key first and the external key second, and undoes the first when
 * the second fails.
 */
#include "core/ai/ai_chat_provider.h"

#include "core/base/exceptions.h"
#include "core/base/logger.h"
#include "core/platform/key_value_store.h"

QString displayName(AiChatProvider provider) {
  switch (provider) {
    case AiChatProvider::chatGpt:
      return QStringLiteral("ChatGPT");
    case AiChatProvider::gemini:
      return QStringLiteral("Gemini");
    case AiChatProvider::claude:
      return QStringLiteral("Claude");
    case AiChatProvider::quorvane:
      return QStringLiteral("Internal AI");
  }
  return QStringLiteral("ChatGPT");
}

bool isExternal(AiChatProvider provider) { return provider != AiChatProvider::quorvane; }

QString providerName(AiChatProvider provider) {
  switch (provider) {
    case AiChatProvider::chatGpt:
      return QStringLiteral("chatGpt");
    case AiChatProvider::gemini:
      return QStringLiteral("gemini");
    case AiChatProvider::claude:
      return QStringLiteral("claude");
    case AiChatProvider::quorvane:
      return QStringLiteral("quorvane");
  }
  return QStringLiteral("chatGpt");
}

// Callers narrow `candidates` to decide which stored names are acceptable; a valid name outside
// the list counts as no match.
std::optional<AiChatProvider> providerFromName(const QString& name, const QList<AiChatProvider>& candidates) {
  for (AiChatProvider provider : candidates) {
    if (providerName(provider) == name) return provider;
  }
  return std::nullopt;
}

namespace {

// An absent key, an unknown name and a name outside `candidates` all end as chatGpt. The stored
// text is not corrected.
AiChatProvider storedProvider(const char* key, const QList<AiChatProvider>& candidates) {
  const std::optional<QString> stored = KeyValueStore::instance().getString(QLatin1String(key));
  if (!stored) return AiChatProvider::chatGpt;
  return providerFromName(*stored, candidates).value_or(AiChatProvider::chatGpt);
}

// Turns the store's false result into an exception, which setProvider relies on to start its
// rollback.
void write(const char* key, AiChatProvider provider) {
  if (!KeyValueStore::instance().trySetString(QLatin1String(key), providerName(provider)))
    throw AppException(QStringLiteral("Could not save the AI provider choice"));
}

}  // namespace

QCoro::Task<AiChatProvider> AiChatSettingsService::getProvider() const {
  co_return storedProvider(kProviderKey, allAiChatProviders());
}

QCoro::Task<AiChatProvider> AiChatSettingsService::getExternalProvider() const {
  // The service's own AI is left out, so its name under this key would read as chatGpt.
  co_return storedProvider(kExternalProviderKey,
                           {AiChatProvider::chatGpt, AiChatProvider::gemini, AiChatProvider::claude});
}

// Stored whole or not at all: Ask AI reads the first key alone, so a choice
// whose second write was refused must not stay half in force.
QCoro::Task<void> AiChatSettingsService::setProvider(AiChatProvider provider) const {
  auto& store = KeyValueStore::instance();
  const QString key = QLatin1String(kProviderKey);
  // Must be read before the first write, or the old choice would be lost to the rollback.
  const std::optional<QString> previous = store.getString(key);
  write(kProviderKey, provider);
  if (isExternal(provider)) {
    try {
      write(kExternalProviderKey, provider);
    } catch (const AppException&) {
      // If the key did not exist before, restoring means removing it, not writing a default.
      const bool restored = previous ? store.trySetString(key, *previous) : store.tryRemove(key);
      // A failed rollback is only logged, so the caller still gets the original write error.
      if (!restored) AppLogger::warning(QStringLiteral("AiChatSettingsService: Could not put the previous provider back"));
      throw;
    }
  }
  co_return;
}
