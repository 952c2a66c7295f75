// State registry and asynchronous runtime of the application shell.
#include "app/shell.h"

#include <chrono>
#include <condition_variable>

#include <boost/asio/post.hpp>
#include <boost/asio/thread_pool.hpp>

#include "app/app_state.h"

namespace zuvo::app {

struct Shell::Pool {
  boost::asio::thread_pool threads{4};
};

Shell::Shell() : pool_(std::make_unique<Pool>()) {}

// stop() runs before the join so that a task blocked in wait_for_ms wakes and sees true; if it
// then returns, the join ends instead of waiting out the task's full wait.
Shell::~Shell() {
  stop();
  pool_->threads.join();
}

bool Shell::manage(std::unique_ptr<AppState> state) {
  std::lock_guard hold(mutex_);
  if (owned_) return false;
  owned_ = std::move(state);
  state_.store(owned_.get(), std::memory_order_release);
  return true;
}

void Shell::spawn(std::function<void()> task) { boost::asio::post(pool_->threads, std::move(task)); }

void Shell::join_tasks() {
  pool_->threads.join();
  // The joined pool's threads have ended, so a new pool replaces it and later spawn calls still
  // run.
  pool_ = std::make_unique<Pool>();
}

void Shell::stop() {
  {
    // Setting the flag under the mutex means a waiter cannot test it, miss the store and then
    // sleep through notify_all.
    std::lock_guard hold(mutex_);
    stopping_.store(true);
  }
  wake_.notify_all();
}

bool Shell::wait_for_ms(long ms) {
  std::unique_lock hold(mutex_);
  // Returns as soon as stop() is called, otherwise after `ms`.
  wake_.wait_for(hold, std::chrono::milliseconds(ms), [this] { return stopping_.load(); });
  return stopping_.load();
}

}  // namespace zuvo::app
