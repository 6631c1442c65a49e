/*
 * Queues a player's reports and hands them to one listener in the order they were pushed. push(),
 * listen() and close() each change the state and then call drain(), which alone delivers. Closing
 * still lets queued items out before onDone; cancelling drops them and is final.
 */
#include "core/player/video_event_stream.h"

void VideoEventStream::push(Item item) {
  if (m_closed || m_cancelled) return;
  m_pending.push_back(std::move(item));
  drain();
}

void VideoEventStream::close() {
  if (m_closed) return;
  m_closed = true;
  drain();
}

void VideoEventStream::listen(Listener listener) {
  if (m_listening || m_cancelled) return;
  m_listener = std::move(listener);
  m_listening = true;
  drain();
}

void VideoEventStream::cancel() {
  m_cancelled = true;
  m_listening = false;
  m_listener = {};
  m_pending.clear();
}

void VideoEventStream::drain() {
  // A listener may add to or close the stream while it handles an item; the
  // outer loop delivers those in turn instead of recursing.
  if (!m_listening || m_draining) return;
  m_draining = true;
  // A callback may cancel the stream, so `m_listening` is tested again before each item.
  while (m_listening && !m_pending.empty()) {
    // Taken off the queue before delivery, since a callback that cancels clears the queue.
    Item item = std::move(m_pending.front());
    m_pending.pop_front();
    deliver(item);
  }
  m_draining = false;
  // A close() made inside a callback returns early from its own drain(), so the outer call gets
  // here and sends onDone after the last item.
  if (m_listening && m_closed && m_pending.empty() && !m_doneSent) {
    m_doneSent = true;
    // Copied because onDone may call cancel(), which replaces `m_listener` while the function
    // still runs.
    auto done = m_listener.onDone;
    if (done) done();
  }
}

void VideoEventStream::deliver(const Item& item) {
  const Listener listener = m_listener;  // the callbacks may cancel the stream
  if (const auto* event = std::get_if<VideoEvent>(&item)) {
    if (listener.onEvent) listener.onEvent(*event);
  } else if (const auto* error = std::get_if<VideoPlayerError>(&item)) {
    if (listener.onError) listener.onError(*error);
  } else if (const auto* position = std::get_if<PositionReport>(&item)) {
    if (listener.onPosition) listener.onPosition(position->value);
  } else if (const auto* volume = std::get_if<VolumeReport>(&item)) {
    if (listener.onVolume) listener.onVolume(volume->value);
  } else if (const auto* speed = std::get_if<SpeedReport>(&item)) {
    if (listener.onSpeed) listener.onSpeed(speed->value);
  } else if (std::holds_alternative<SeekLandedReport>(item)) {
    if (listener.onSeekLanded) listener.onSeekLanded();
  }
}
