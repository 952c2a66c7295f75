// A long answer cut to its first items, so that a page can draw its first screen before the whole
// of it has been sent and read.
#pragma once

#include <cstdint>
#include <optional>
#include <string_view>
#include <vector>

#include "app/dispatch/json_text.h"
#include "app/frame/record.h"

namespace zuvo::app {

// The record's text. With `first`, its list `items` (a member of it) keeps only that many, and
// `count_key` says how many there were; without it, the record whole, byte for byte as always.
template <Described R, class Item>
JsonText write_first_items(R& record, std::vector<Item>& items, const std::optional<std::uint32_t>& first,
                           std::string_view count_key) {
  JsonTextWriter out;
  if (!first) {
    write_record_text(record, out);
    return out.take();
  }
  const auto count = static_cast<std::int64_t>(items.size());
  if (items.size() > *first) items.resize(*first);
  write_record_text(record, out, {{count_key, count}});
  return out.take();
}

}  // namespace zuvo::app
