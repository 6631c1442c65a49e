/*
 * Makes recorders through a replaceable process-wide factory. Until setFactory() installs another,
 * create() yields a NoAudioRecorder, which refuses permission and throws on start().
 */
#include "core/platform/audio_recorder.h"

#include "core/base/process_wide.h"

namespace {

// What a process without a capture back end offers: no microphone.
class NoAudioRecorder final : public AudioRecorder {
 public:
  bool hasPermission() override { return false; }
  void start(const AudioRecordConfig&, const QString&) override {
    throw RecordingError(QStringLiteral("No audio input device is available"));
  }
  std::optional<QString> stop() override { return std::nullopt; }
  void release() override {}
};

ProcessWide<AudioRecorder::Factory> audioRecorderFactory{
    [] { return std::make_unique<AudioRecorder::Factory>(&AudioRecorder::withoutDevice); }};

}  // namespace

std::unique_ptr<AudioRecorder> AudioRecorder::withoutDevice() { return std::make_unique<NoAudioRecorder>(); }

// The second pair of parentheses calls the held factory, so the caller owns what it returns.
std::unique_ptr<AudioRecorder> AudioRecorder::create() { return audioRecorderFactory.get()(); }

void AudioRecorder::setFactory(Factory factory) {
  // An empty std::function would throw std::bad_function_call when create() calls it, so it brings
  // back the default instead of being installed.
  if (!factory) {
    audioRecorderFactory.reset();
    return;
  }
  audioRecorderFactory.install(std::make_unique<Factory>(std::move(factory)));
}
