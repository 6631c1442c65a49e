/*
 * Keeps preferences in a public hash that tests can fill and inspect directly. Both setters share
 * one path, so a refused write leaves the old value standing; setString merely drops the result.
 */
#include "support/core/memory_key_value_store.h"

std::optional<QString> MemoryKeyValueStore::getString(const QString& key) const {
  auto it = values.constFind(key);
  if (it == values.constEnd()) return std::nullopt;
  return *it;
}

void MemoryKeyValueStore::setString(const QString& key, const QString& value) { trySetString(key, value); }

bool MemoryKeyValueStore::trySetString(const QString& key, const QString& value) {
  if (failWrites || refusedKeys.contains(key)) return false;
  values.insert(key, value);
  return true;
}

void MemoryKeyValueStore::remove(const QString& key) {
  if (!failRemoves) values.remove(key);
}

bool MemoryKeyValueStore::contains(const QString& key) const { return values.contains(key); }
