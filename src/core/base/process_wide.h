#pragma once

// One process-wide object: made by its factory on first use, replaced by
// start-up or a test with install(), dropped with reset() so that the next
// use makes a fresh one. Declared at namespace scope in the owner's .cpp; the
// constructor is constexpr, so the slot exists before any dynamic
// initialisation can reach it.

#include <memory>
#include <utility>

template <typename T>
class ProcessWide final {
 public:
  using Factory = std::unique_ptr<T> (*)();
  // Takes the object being dropped; the default deletes it. Objects that a
  // suspended coroutine may still use hand themselves to deleteLater().
  using Disposer = void (*)(std::unique_ptr<T>);

  constexpr explicit ProcessWide(Factory factory, Disposer disposer = nullptr)
      : m_factory(factory), m_disposer(disposer) {}
  ProcessWide(const ProcessWide&) = delete;
  ProcessWide& operator=(const ProcessWide&) = delete;

  T& get() {
    if (!m_value) m_value = m_factory();
    return *m_value;
  }
  // The current object, or nullptr when none was made yet.
  T* peek() const { return m_value.get(); }
  // A null object means: make a new one from the factory on next use.
  void install(std::unique_ptr<T> value) { drop(std::exchange(m_value, std::move(value))); }
  void reset() { drop(std::move(m_value)); }

 private:
  void drop(std::unique_ptr<T> old) {
    if (old && m_disposer) m_disposer(std::move(old));
  }

  Factory m_factory;
  Disposer m_disposer;
  std::unique_ptr<T> m_value;
};
