// The program's half of the application shell: the state registry from which every command
// fetches AppState, and the asynchronous runtime (a thread pool) on which background commands and
// the hourly task run.
#pragma once

#include <atomic>
#include <condition_variable>
#include <functional>
#include <memory>
#include <mutex>

namespace zuvo::app {

struct AppState;

class Shell {
 public:
  Shell();
  ~Shell();
  Shell(const Shell&) = delete;
  Shell& operator=(const Shell&) = delete;

  // Registers the application state; the first registration wins (returns false afterwards).
  bool manage(std::unique_ptr<AppState> state);
  // The registered state, or null before registration.
  AppState* state() const { return state_.load(std::memory_order_acquire); }

  // Starts a detached task on the runtime.
  void spawn(std::function<void()> task);
  // Waits for every spawned task to end (tests and orderly shutdown).
  void join_tasks();
  // Asks long-running tasks (the hourly timer) to stop at their next wait.
  void stop();
  bool stopping() const { return stopping_.load(); }
  // Wakes tasks that wait with wait_for; true when the shell is stopping.
  bool wait_for_ms(long ms);

 private:
  std::unique_ptr<AppState> owned_;
  std::atomic<AppState*> state_{nullptr};
  std::mutex mutex_;
  std::condition_variable_any wake_;
  std::atomic<bool> stopping_{false};
  struct Pool;  // the thread pool, kept out of this header: its library is heavy to compile
  std::unique_ptr<Pool> pool_;
};

}  // namespace zuvo::app
