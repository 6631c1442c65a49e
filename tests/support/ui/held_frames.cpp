/*
 * Holds each frame request open until the test answers it. Requests and answers meet by index:
 * extract() takes the next index and sleeps on answered(), while answer() stores a result under an
 * index and wakes every sleeper, in either order.
 */
#include "support/ui/held_frames.h"

#include "core/base/async.h"

#include <QColor>
#include <QImage>

#include <chrono>

HeldFrames::HeldFrames() = default;

CreatePostDialogModel::Seams HeldFrames::seams() {
  CreatePostDialogModel::Seams seams;
  seams.extractFrame = [this](QString video) { return extract(std::move(video)); };
  return seams;
}

QString HeldFrames::framePath(int index) const {
  return m_dir.filePath(QStringLiteral("frame%1.jpg").arg(index));
}

QString HeldFrames::answer(int index, bool withFrame) {
  std::optional<QString> frame;
  if (withFrame) {
    QImage image(64, 64, QImage::Format_RGB32);
    image.fill(QColor::fromHsv((index * 70) % 360, 200, 220));
    image.save(framePath(index), "JPEG");
    frame = framePath(index);
  }
  m_answers.insert(index, frame);
  Q_EMIT answered();
  return frame.value_or(QString());
}

QCoro::Task<std::optional<QString>> HeldFrames::extract(QString video) {
  const int index = int(asked.size());
  asked << video;
  // The signal carries no index, so each waiter looks up its own answer again after every wake-up.
  while (!m_answers.contains(index)) {
    auto told = awaitSignal(this, &HeldFrames::answered, std::chrono::milliseconds(-1));
    // Gone: nothing will answer.
    if (!co_await told) co_return std::nullopt;
  }
  co_return m_answers.value(index);
}
