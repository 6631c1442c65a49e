#include "ui/theme/text_scale.h"

#include <QSettings>

#include <algorithm>
#include <cmath>

namespace {
double& overrideFactor() {
  static double factor = 0;
  return factor;
}
}  // namespace

namespace TextScale {

double clamp(double factor) {
  if (!std::isfinite(factor) || factor <= 0) return 1.0;
  return std::clamp(factor, kMinimum, kMaximum);
}

double systemFactor() {
  if (overrideFactor() > 0) return overrideFactor();
#ifdef Q_OS_WIN
  // "Make text bigger" in the accessibility settings, in percent (100 to 225).
  const QSettings settings(QStringLiteral("HKEY_CURRENT_USER\\Software\\Microsoft\\Accessibility"),
                           QSettings::NativeFormat);
  bool ok = false;
  const int percent = settings.value(QStringLiteral("TextScaleFactor"), 100).toInt(&ok);
  return ok && percent > 0 ? percent / 100.0 : 1.0;
#else
  return 1.0;
#endif
}

double current() {
  if (overrideFactor() > 0) return clamp(overrideFactor());
  // Read once per run: every text style asks for it whenever it builds a font.
  static const double system = clamp(systemFactor());
  return system;
}

void setSystemFactorForTesting(double factor) { overrideFactor() = factor; }

}  // namespace TextScale
