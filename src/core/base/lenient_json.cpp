/*
 * Reads loosely typed record fields, giving none instead of throwing when a value cannot be read.
 * Numbers are taken directly, and other kinds go through their JSON text form into the number or
 * time parser. The pointers handed out lead into the parent value and are valid only while it
 * lives unchanged.
 */
#include "core/base/lenient_json.h"

#include "core/base/json.h"

#include <cmath>
#include <limits>

namespace lenient {

namespace {

std::optional<qint64> parseWhole(const QString& raw) {
  const QString s = raw.trimmed();
  if (s.isEmpty()) return std::nullopt;
  int i = (s[0] == QLatin1Char('-') || s[0] == QLatin1Char('+')) ? 1 : 0;
  if (i == s.size()) return std::nullopt;
  for (int k = i; k < s.size(); ++k) {
    // isDigit() also accepts digits of other scripts, hence the extra ASCII bound. Text too large
    // for qint64 passes this loop and is refused by toLongLong.
    if (!s[k].isDigit() || s[k].unicode() > 127) return std::nullopt;
  }
  bool ok = false;
  const qint64 v = s.toLongLong(&ok);
  if (!ok) return std::nullopt;
  return v;
}

}  // namespace

const Json* present(const Json& object, const char* key) {
  const Json* v = json::find(object, key);
  if (!v || v->is_null()) return nullptr;
  return v;
}

std::optional<qint64> asInt(const Json* value) {
  if (!value || value->is_null()) return std::nullopt;
  if (json::isWholeNumber(*value)) {
    // A larger unsigned value would turn negative in qint64: 9223372036854775808 reads as none.
    if (value->is_number_unsigned() &&
        value->get<quint64>() > static_cast<quint64>(std::numeric_limits<qint64>::max())) {
      return std::nullopt;
    }
    return value->get<qint64>();
  }
  if (value->is_number()) {
    const double d = std::trunc(value->get<double>());
    // Outside qint64 the conversion would be undefined.
    if (!std::isfinite(d) || d < -9.2e18 || d > 9.2e18) return std::nullopt;
    return static_cast<qint64>(d);
  }
  // Text must be whole: the string "12" gives 12 but "3.7" gives none, although the number 3.7
  // gives 3. A boolean becomes "true" or "false" and gives none.
  return parseWhole(json::text(*value));
}

std::optional<double> asDouble(const Json* value) {
  if (!value || value->is_null()) return std::nullopt;
  if (value->is_number()) return value->get<double>();
  bool ok = false;
  const double d = json::text(*value).trimmed().toDouble(&ok);
  if (!ok) return std::nullopt;
  return d;
}

std::optional<QDateTime> asDateTime(const Json* value) {
  if (!value || value->is_null()) return std::nullopt;
  return json::parseTime(json::text(*value));
}

std::optional<QString> text(const Json* value) {
  if (!value || value->is_null()) return std::nullopt;
  return json::text(*value);
}

const Json* object(const Json& parent, const char* key) {
  const Json* v = json::find(parent, key);
  if (!v || !v->is_object()) return nullptr;
  return v;
}

std::vector<const Json*> mapList(const Json& parent, const char* key) {
  std::vector<const Json*> out;
  const Json* v = json::find(parent, key);
  if (!v || !v->is_array()) return out;
  for (const auto& item : *v) {
    if (item.is_object()) out.push_back(&item);
  }
  return out;
}

std::map<int, qint64> intMap(const Json& parent, const char* key) {
  std::map<int, qint64> out;
  const Json* v = json::find(parent, key);
  if (!v || !v->is_object()) return out;
  for (auto it = v->begin(); it != v->end(); ++it) {
    const auto k = parseWhole(json::toQ(it.key()));
    // Checked before the cast to int, which would otherwise fold a large key onto an unrelated
    // small one.
    if (!k || *k < std::numeric_limits<int>::min() || *k > std::numeric_limits<int>::max()) continue;
    // Keys that differ as text can name one number: with "7" and "07" the later entry wins.
    out[static_cast<int>(*k)] = asInt(&it.value()).value_or(0);
  }
  return out;
}

QDateTime epoch() { return QDateTime::fromMSecsSinceEpoch(0, Qt::UTC); }

}  // namespace lenient
