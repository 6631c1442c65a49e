/*
 * Gives the time through a replaceable object. SystemClock reads the real time, while
 * SettableClock stands still until it is set or advanced.
 */
#pragma once

#include <QDateTime>

#include <memory>

class Clock {
 public:
  virtual ~Clock() = default;
  virtual QDateTime now() const = 0;  // UTC

  static Clock& instance();
  static void setInstance(std::unique_ptr<Clock> clock);
};

class SystemClock : public Clock {
 public:
  QDateTime now() const override { return QDateTime::currentDateTimeUtc(); }
};

class SettableClock : public Clock {
 public:
  explicit SettableClock(QDateTime start = QDateTime::currentDateTimeUtc()) : m_now(start.toUTC()) {}
  QDateTime now() const override { return m_now; }
  // toUTC() keeps the instant and changes its expression: 12:00 at UTC+2 is held as 10:00 UTC.
  void set(const QDateTime& time) { m_now = time.toUTC(); }
  void advanceSecs(qint64 seconds) { m_now = m_now.addSecs(seconds); }
  void advanceMSecs(qint64 ms) { m_now = m_now.addMSecs(ms); }

 private:
  QDateTime m_now;
};
