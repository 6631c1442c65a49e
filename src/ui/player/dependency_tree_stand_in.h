#pragma once

// Stands in the subtitle panel for the dependency tree of the line until the
// tree view exists: the line's tokens in order as small chips ("index text
// TAG"), each tappable, in the tree's text size.

#include "core/subtitles/subtitle_line.h"

#include <QWidget>

#include <functional>

class DependencyTreeStandIn final : public QWidget {
  Q_OBJECT
 public:
  DependencyTreeStandIn(SubtitleLine line, std::function<void(qint64)> onTokenTap, int fontSize,
                        QWidget* parent = nullptr);
  const SubtitleLine& line() const { return m_line; }
  int fontSize() const { return m_fontSize; }

 private:
  SubtitleLine m_line;
  int m_fontSize;
};
