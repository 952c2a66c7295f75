// The report records on the wire: the request's parameters and the computed table (kind,
// title, optional subtitle, columns, rows with their cells in ascending key order, optional
// totals, notes, generated_at), each described once.
#pragma once

#include <map>
#include <string>
#include <variant>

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

// A cell: a JSON integer, a string or null; only ever written.
template <>
struct Leaf<core::ReportCell> {
  static const MemberOps ops;
};
template <>
inline constexpr bool kWriteOnly<core::ReportCell> = true;

// A row: an object whose members follow the row's ascending key order (totals are a map).
template <>
inline constexpr bool kMapMember<core::ReportRow> = true;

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

// Their tables are built once, in records.cpp, rather than in every file that reads or writes them.
extern template const RecordTable& table_of<store::ReportParamsIn>();
extern template const RecordTable& table_of<core::ReportColumn>();
extern template const RecordTable& table_of<core::ReportTable>();

}  // namespace zuvo::app
