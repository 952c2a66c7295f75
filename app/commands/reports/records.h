// The report records on the wire: the request's parameters and the computed table (kind,
// title, optional subtitle, columns, rows with their cells in ascending key order, optional
// totals, notes, generated_at), each described once.
#pragma once

#include <map>
#include <string>
#include <variant>

#include "app/dispatch/json.h"
#include "app/frame/record.h"
#include "core/report_table.h"
#include "store/reports/reports.h"

namespace zuvo::app {

// The dates are read unjudged here: the command parses them after the permission checks, so a
// bad date is answered as "التاريخ غير صحيح." in its turn.
template <>
struct RecordOf<store::ReportParamsIn> {
  using R = store::ReportParamsIn;
  static constexpr auto description =
      record<R>({"ReportParamsIn", RecordForm::object_or_list}, field("from", &R::from).secret(),
                field("to", &R::to).secret(), field("date", &R::date).secret(), field("group_id", &R::group_id));
};

// A cell: a JSON integer, a string or null.
template <>
struct Codec<core::ReportCell> {
  template <class J>
  static J write(const core::ReportCell& cell) {
    if (const auto* number = std::get_if<std::int64_t>(&cell)) return J(*number);
    if (const auto* text = std::get_if<std::string>(&cell)) return J(*text);
    return J(nullptr);
  }
  template <class J>
  static void write_text(const core::ReportCell& cell, JsonTextWriter& out) {
    if (const auto* number = std::get_if<std::int64_t>(&cell)) return out.integer(*number);
    if (const auto* text = std::get_if<std::string>(&cell)) return out.string(*text);
    out.null_value();
  }
};

// Rows and totals: objects whose members follow the map's ascending key order.
template <class Map, class Value>
struct KeyedCodec {
  template <class J>
  static J write(const Map& values) {
    J out = J::object();
    for (const auto& [key, value] : values) out[key] = write_value<J>(value);
    return out;
  }
  // The map's keys are unique and ascending, so its order is the order of either kind of object.
  template <class J>
  static void write_text(const Map& values, JsonTextWriter& out) {
    out.begin_object();
    for (const auto& [key, value] : values) {
      out.key(key);
      write_value_text(value, out);
    }
    out.end_object();
  }
};
template <>
struct Codec<core::ReportRow> : KeyedCodec<core::ReportRow, core::ReportCell> {};
template <>
struct Codec<core::ReportTotals> : KeyedCodec<core::ReportTotals, std::int64_t> {};

template <>
struct RecordOf<core::ReportColumn> {
  using R = core::ReportColumn;
  static constexpr auto description =
      record<R>({"ReportColumn", RecordForm::object, KeyOrder::declared}, field("key", &R::key),
                field("label", &R::label), field("kind", &R::kind));
};

template <>
struct RecordOf<core::ReportTable> {
  using R = core::ReportTable;
  static constexpr auto description = record<R>(
      {"ReportTable", RecordForm::object, KeyOrder::declared}, field("kind", &R::kind), field("title", &R::title),
      field("subtitle", &R::subtitle).omit_none(), field("columns", &R::columns), field("rows", &R::rows),
      field("totals", &R::totals).omit_none(), field("notes", &R::notes), field("generated_at", &R::generated_at));
};

}  // namespace zuvo::app
