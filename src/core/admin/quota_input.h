#pragma once

// What an administrator types into the quota dialog, read as a number of
// bytes: the pre-filled text, the units and the two refusals.

#include <QString>

#include <optional>

enum class QuotaUnit { gib, mb, bytes };

// "GiB", "MB" (2^20 bytes, as the service has always meant it) and "bytes".
QString quotaUnitLabel(QuotaUnit unit);
double quotaUnitMultiplier(QuotaUnit unit);

// The dialog's first text: the bytes in GiB with exactly two decimals.
QString quotaPrefill(qint64 bytes);

struct QuotaInput {
  std::optional<qint64> bytes;  // the quota to send
  QString refusal;              // the notice when there is none
};

inline constexpr qint64 kMaxQuotaBytes = 9007199254740991;  // 2^53 - 1

// Reads the dialog's text in its unit. A text and unit exactly as pre-filled
// give `storedBytes` back: the two-decimal pre-fill would otherwise change a
// quota that nobody edited (500 MiB shows as 0.49 GiB).
QuotaInput readQuotaInput(const QString& text, QuotaUnit unit, qint64 storedBytes);

// The trimmed text as a number in the C locale: an optional sign, digits
// with at most one ".", an optional exponent, or "inf"/"infinity" in any
// letter case. None for anything else.
std::optional<double> parseQuotaNumber(const QString& text);
