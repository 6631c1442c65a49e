#pragma once

// A frame search for the lesson posting dialog that answers only when the
// test says so, and records what it was asked. Frames it hands out are real
// JPEG files in its own folder, so that tests see which ones are deleted.

#include "ui/studio/create_post_dialog_model.h"

#include <QHash>
#include <QObject>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>

#include <optional>

class HeldFrames : public QObject {
  Q_OBJECT

 public:
  HeldFrames();

  // Seams whose frame search is this one (the picker stays the real one).
  CreatePostDialogModel::Seams seams();

  // The videos asked for, in order.
  QStringList asked;
  // Answers request `index` with a new JPEG named "frame<index>.jpg", or
  // with none; gives the frame's path (empty for none).
  QString answer(int index, bool withFrame = true);
  QString framePath(int index) const;

  QCoro::Task<std::optional<QString>> extract(QString video);

 Q_SIGNALS:
  void answered();

 private:
  QTemporaryDir m_dir;
  QHash<int, std::optional<QString>> m_answers;
};
