// An exclusive lock around a value that remembers an abnormal failure: when code holding the
// lock leaves by an exception, the lock is marked broken for the rest of the process and every
// later taker is told so instead of getting the value. A thread that asks again for a lock it
// already holds would wait for itself forever; that mistake stops the program at once instead.
#pragma once

#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <exception>
#include <expected>
#include <mutex>
#include <thread>
#include <utility>

namespace zuvo::core {

struct BrokenLock {};

template <class T>
class Locked {
 public:
  template <class... Args>
  explicit Locked(Args&&... args) : value_(std::forward<Args>(args)...) {}
  Locked(const Locked&) = delete;
  Locked& operator=(const Locked&) = delete;

  class Guard {
   public:
    Guard(Guard&& other) noexcept : owner_(std::exchange(other.owner_, nullptr)), exceptions_(other.exceptions_) {}
    Guard& operator=(Guard&&) = delete;
    ~Guard() { release(); }

    T& operator*() const { return owner_->value_; }
    T* operator->() const { return &owner_->value_; }

    // Releases the lock early; the guard is empty afterwards.
    void release() {
      if (owner_ == nullptr) return;
      if (std::uncaught_exceptions() > exceptions_) owner_->broken_.store(true);
      owner_->holder_.store(std::thread::id());
      owner_->mutex_.unlock();
      owner_ = nullptr;
    }

   private:
    friend class Locked;
    explicit Guard(Locked* owner) : owner_(owner), exceptions_(std::uncaught_exceptions()) {}
    Locked* owner_;
    int exceptions_;
  };

  // Waits for the lock. A broken lock is released again at once and reported.
  std::expected<Guard, BrokenLock> lock() {
    if (holder_.load() == std::this_thread::get_id()) {
      std::fputs("[zuvo] fatal: a lock was taken again by the thread that holds it\n", stderr);
      std::abort();
    }
    mutex_.lock();
    holder_.store(std::this_thread::get_id());
    if (broken_.load()) {
      holder_.store(std::thread::id());
      mutex_.unlock();
      return std::unexpected(BrokenLock{});
    }
    return Guard(this);
  }

  bool broken() const { return broken_.load(); }

 private:
  std::mutex mutex_;
  std::atomic<bool> broken_{false};
  std::atomic<std::thread::id> holder_{};
  T value_;
};

}  // namespace zuvo::core
