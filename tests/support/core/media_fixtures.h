#pragma once

// Media for playback tests, generated with `ffmpeg -f lavfi` into a temporary
// folder once per test process. Nothing binary is kept in the repository.

#include <QString>

class MediaFixtures {
 public:
  // Generates on first use; available() is false when ffmpeg is missing or
  // failed (the reason is in error()).
  static const MediaFixtures& get();

  bool available() const { return m_error.isEmpty(); }
  const QString& error() const { return m_error; }
  QString folder() const { return m_folder; }

  // 64 x 48, 2 s, one solid colour (colourOfClip()), with a 440 Hz tone.
  QString colourClip() const { return path("colour.mp4"); }
  static constexpr int kClipRed = 0x20, kClipGreen = 0x80, kClipBlue = 0xff;
  // The same picture without audio.
  QString silentClip() const { return path("silent.mp4"); }
  // 160 x 120, 2 s, the test pattern: pictures worth looking at.
  QString patternClip() const { return path("pattern.mp4"); }
  // 160 x 120, 3 s: a black second, then the test pattern (a first
  // non-black frame to find).
  QString blackThenPatternClip() const { return path("black_then_pattern.mp4"); }
  // 1.5 s mono WAV.
  QString toneWav() const { return path("tone.wav"); }
  // A Matroska file holding only an SRT track.
  QString subtitlesOnlyMkv() const { return path("subtitles_only.mkv"); }
  // The first 4 KB of the colour clip (its index is at the end).
  QString truncatedClip() const { return path("truncated.mp4"); }
  // Text with a video's name.
  QString textAsVideo() const { return path("notes.mp4"); }
  // The colour clip under a name with a space, "#", "?", "%" and non-ASCII letters.
  QString oddNameClip() const;

 private:
  MediaFixtures();
  QString path(const char* name) const;

  QString m_folder;
  QString m_error;
};
