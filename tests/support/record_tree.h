// Described records written as the JSON library's trees, apart from the program's own text writer:
// what the tests hold that writer's bytes against (a Json tree keeps ascending key order, an
// OrderedJson tree each record's own order), and requests built from the program's input records.
#pragma once

#include <algorithm>
#include <string>
#include <tuple>
#include <type_traits>
#include <utility>
#include <variant>
#include <vector>

#include "app/dispatch/json.h"
#include "app/frame/record.h"
#include "core/report_table.h"

namespace zuvo::test {

// Compact text of a tree that keeps its members' order, as answers are sent.
inline std::string ordered_json_text(const app::OrderedJson& value) {
  // An indent of -1 gives one compact line, ensure_ascii false keeps non-ASCII text as UTF-8, and
  // the replace handler swaps invalid UTF-8 for U+FFFD instead of throwing.
  return value.dump(-1, ' ', false, app::OrderedJson::error_handler_t::replace);
}

// Declared ahead because record members and tree_of call each other recursively.
template <class J, class M>
J tree_of(const M& value);

template <class J>
using TreeMembers = std::vector<std::pair<std::string, J>>;

template <class J, class T>
void add_record_members(const T& record, TreeMembers<J>& members);

// Turns one field description into a key and value; the checks below run in order, and a member
// that matches none is passed to tree_of under field.key.
template <class J, class T, class F>
void add_record_member(const T& record, const F& field, TreeMembers<J>& members) {
  const auto& member = record.*(field.member);
  using M = std::remove_cvref_t<decltype(member)>;
  if constexpr (app::Described<M>) {
    // An inlined record's members join the parent's list, so a sorted parent sorts them together
    // with its own keys.
    if (field.inlined) return add_record_members<J>(member, members);
  }
  if constexpr (std::is_same_v<M, bool>) {
    if (!field.when_true.empty()) {
      // A bool with texts is written as when_true or when_false instead of a JSON boolean.
      members.emplace_back(std::string(field.key), J(std::string(member ? field.when_true : field.when_false)));
      return;
    }
  }
  if constexpr (app::kOptionalMember<M>) {
    // An empty optional is left out only when the field asks for it; otherwise tree_of writes
    // null.
    if (field.omit_when_none && !member) return;
  }
  members.emplace_back(std::string(field.key), tree_of<J>(member));
}

template <class J, class T>
void add_record_members(const T& record, TreeMembers<J>& members) {
  // The fold visits the fields in the order the description lists them.
  std::apply([&](const auto&... field) { (add_record_member<J>(record, field, members), ...); },
             app::RecordOf<T>::description.fields);
}

template <class J, app::Described T>
J record_tree(const T& record) {
  TreeMembers<J> members;
  add_record_members<J>(record, members);
  // The stable sort keeps members with equal keys in description order; unsorted records keep that
  // order for OrderedJson, while Json orders keys by itself.
  if (app::RecordOf<T>::description.info.order == app::KeyOrder::sorted) {
    std::stable_sort(members.begin(), members.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
  }
  J out = J::object();
  // Should two members share a key, the later assignment replaces the earlier value.
  for (auto& [key, value] : members) out[key] = std::move(value);
  return out;
}

template <class J, class M>
J tree_of(const M& value) {
  if constexpr (std::is_same_v<M, std::string> || std::is_same_v<M, std::string_view>) {
    return J(std::string(value));
  } else if constexpr (std::is_same_v<M, bool> || std::is_integral_v<M>) {
    return J(value);
  } else if constexpr (std::is_same_v<M, core::Dirhams> || std::is_same_v<M, core::BasisPoints>) {
    // Money and rates become their plain integer values.
    return J(value.value());
  } else if constexpr (std::is_same_v<M, core::CalendarDate>) {
    return J(core::format_date(value));
  } else if constexpr (std::is_same_v<M, app::Json>) {
    return J(value);
  } else if constexpr (std::is_same_v<M, std::nullptr_t>) {
    return J(nullptr);
  } else if constexpr (std::is_same_v<M, app::StoredJson>) {
    // Stored text is parsed without exceptions; text that does not parse becomes null.
    app::Json parsed = app::Json::parse(value.text, nullptr, /*allow_exceptions=*/false);
    return parsed.is_discarded() ? J(nullptr) : J(parsed);
  } else if constexpr (std::is_same_v<M, core::ReportCell>) {
    return std::visit(
        [](const auto& cell) {
          // An empty report cell becomes null; every other alternative goes to J as it is.
          if constexpr (std::is_same_v<std::remove_cvref_t<decltype(cell)>, std::monostate>) {
            return J(nullptr);
          } else {
            return J(cell);
          }
        },
        value);
  } else if constexpr (app::kOptionalMember<M>) {
    // An empty optional becomes null, a present one the tree of its value.
    return value ? tree_of<J>(*value) : J(nullptr);
  } else if constexpr (app::kListMember<M>) {
    J out = J::array();
    for (const auto& item : value) out.push_back(tree_of<J>(item));
    return out;
  } else if constexpr (app::kMapMember<M>) {
    J out = J::object();
    for (const auto& [key, item] : value) out[std::string(key)] = tree_of<J>(item);
    return out;
  } else if constexpr (app::NamedChoice<M>) {
    return J(std::string(enum_text(value)));
  } else if constexpr (app::kSentChoice<M>) {
    // A sent choice outside the known set keeps the text it arrived with.
    return J(value.known() ? std::string(enum_text(*value.known())) : value.unknown_text());
  } else if constexpr (app::Described<M>) {
    return record_tree<J>(value);
  } else {
    // The assertion depends on M, so it fires only for a type no branch accepts.
    static_assert(app::kNoCodec<M>, "no tree for this type");
  }
}

}  // namespace zuvo::test
