// A long answer cut to its first items, so that a page can draw its first screen before the whole
// of it has been sent and read; and the record behind a cut answer kept for the follow-up that asks
// for the whole, so that the two answers cost one build.
#pragma once

#include <cstdint>
#include <iterator>
#include <optional>
#include <string_view>
#include <utility>
#include <vector>

#include "app/dispatch/json_text.h"
#include "app/frame/command.h"
#include "app/frame/kept_record.h"
#include "app/frame/record.h"
#include "store/write_tx.h"

namespace zuvo::app {

// The record's text. With `first`, its list `items` (a member of it) keeps only that many, and
// `count_key` says how many there were; without it, the record whole, byte for byte as always.
// The record is whole again afterwards.
template <Described R, class Item>
JsonText write_first_items(R& record, std::vector<Item>& items, const std::optional<std::uint32_t>& first,
                           std::string_view count_key) {
  JsonTextWriter out;
  if (!first) {
    write_record_text(record, out);
    return out.take();
  }
  const auto count = static_cast<std::int64_t>(items.size());
  if (items.size() <= *first) {
    write_record_text(record, out, {{count_key, count}});
    return out.take();
  }
  // The items left out wait aside (moved, not copied) while the first ones are written.
  std::vector<Item> all = std::move(items);
  const auto cut = all.begin() + *first;
  items.assign(std::make_move_iterator(all.begin()), std::make_move_iterator(cut));
  write_record_text(record, out, {{count_key, count}});
  std::move(items.begin(), items.end(), all.begin());
  items = std::move(all);
  return out.take();
}

// The answer of a request that may be cut to its first items (write_first_items), with `build`
// called at most once for a cut answer and the whole answer that follows it. A cut answer that
// leaves items out keeps its record under `key`; a request of the same key made while nothing has
// been written since is answered from it; a whole answer lets it go, as nothing asks for it after.
// `key` holds everything but the database that shapes the record; the change journal's last seq
// stands for the database.
template <Described R, class Key, class Item, class Build>
Result<JsonText> answer_first_items(Work& work, KeptRecord<Key, R>& kept, Key key, std::vector<Item> R::*items,
                                    const std::optional<std::uint32_t>& first, std::string_view count_key,
                                    Build&& build) {
  store::Store& db = work.store();
  auto changes = store::last_change_seq(work.conn());
  R* record = changes ? kept.find(db, key, *changes) : nullptr;
  std::optional<R> built;
  if (record == nullptr) {
    auto made = build();
    if (!made) return std::unexpected(made.error());
    record = &built.emplace(std::move(*made));
  }
  JsonText text = write_first_items(*record, (*record).*items, first, count_key);
  if (!first) {
    kept.forget(db);
  } else if (built && changes && ((*built).*items).size() > *first) {
    kept.keep(db, std::move(key), *changes, std::move(*built));
  }
  return text;
}

}  // namespace zuvo::app
