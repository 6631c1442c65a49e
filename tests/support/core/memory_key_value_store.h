#pragma once

// A preference store in memory, for tests whose subject is not the disk:
// no file writes, and writes can be made to fail.

#include "core/platform/key_value_store.h"

#include <QHash>
#include <QSet>

class MemoryKeyValueStore : public KeyValueStore {
 public:
  std::optional<QString> getString(const QString& key) const override;
  void setString(const QString& key, const QString& value) override;
  bool trySetString(const QString& key, const QString& value) override;
  void remove(const QString& key) override;
  bool contains(const QString& key) const override;

  QHash<QString, QString> values;
  bool failWrites = false;
  QSet<QString> refusedKeys;  // writes to these fail, others succeed
  bool failRemoves = false;
};
