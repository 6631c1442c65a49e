#pragma once

// What the content of the library's screens needs of their view-models for
// the vocabulary panel and the clip player it opens.

#include "core/library/video.h"

#include <QList>
#include <QString>

#include <optional>

struct LibraryClip;

class LibraryPanelModel {
 public:
  virtual ~LibraryPanelModel() = default;
  virtual bool isPanelShown() const = 0;
  virtual const std::optional<LibraryClip>& clip() const = 0;
  // Changes whenever a new clip opens: the player is built anew.
  virtual QString clipKey() const = 0;
  virtual const QList<Video>& videos() const = 0;
  virtual void openClip(const Video& video, double start, const QString& word) = 0;
  virtual void closeClip() = 0;
};
