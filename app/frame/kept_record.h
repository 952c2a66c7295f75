// One long record built for an answer cut to its first items, kept for the follow-up that asks for
// the rest of it, so that one screen costs one build (see answer_first_items). It stands for its
// key only while the change journal's last seq is what it was when the record was built.
#pragma once

#include <cstdint>
#include <optional>
#include <utility>

#include "store/forward.h"

namespace zuvo::app {

// At most one record. Each member takes the Store under the `db` lock, the lock that guards it.
template <class Key, class Record>
class KeptRecord {
 public:
  // The record kept for `key` when `changes` is the journal's seq it was built at; else null.
  Record* find(const store::Store&, const Key& key, std::int64_t changes) {
    if (!kept_ || kept_->changes != changes || !(kept_->key == key)) return nullptr;
    return &kept_->record;
  }
  void keep(const store::Store&, Key key, std::int64_t changes, Record record) {
    kept_.emplace(Kept{std::move(key), changes, std::move(record)});
  }
  void forget(const store::Store&) { kept_.reset(); }

 private:
  struct Kept {
    Key key;
    std::int64_t changes = 0;
    Record record;
  };
  std::optional<Kept> kept_;
};

}  // namespace zuvo::app
