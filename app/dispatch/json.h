// The JSON the bridge speaks: values whose objects are written in ascending key order, values that
// keep the order members were set in, amounts and rates as plain whole numbers, and the compact
// text every answer is sent as. JSON stays in app/; the store and core speak C++ types.
#pragma once

#include <string>

#include <nlohmann/json.hpp>

#include "app/dispatch/json_fwd.h"
#include "core/money.h"

namespace nlohmann {
template <>
struct adl_serializer<zuvo::core::Dirhams> {
  static void to_json(json& out, zuvo::core::Dirhams amount) { out = amount.value(); }
  static void to_json(ordered_json& out, zuvo::core::Dirhams amount) { out = amount.value(); }
};
template <>
struct adl_serializer<zuvo::core::BasisPoints> {
  static void to_json(json& out, zuvo::core::BasisPoints rate) { out = rate.value(); }
  static void to_json(ordered_json& out, zuvo::core::BasisPoints rate) { out = rate.value(); }
};
}  // namespace nlohmann
