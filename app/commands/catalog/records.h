// The catalogue records on the wire: course and room inputs and views, fee items and discount
// types, each described once.
#pragma once

#include "app/frame/record.h"
#include "store/catalog/catalog.h"

namespace zuvo::app {

// The input records take RecordForm::named, while each view below is described with its name
// alone.
template <>
struct RecordOf<store::CourseIn> {
  using R = store::CourseIn;
  // Only the input carries the description, marked multiline; the Course view has no description
  // field.
  static constexpr auto description =
      record<R>({"CourseIn", RecordForm::named}, field("id", &R::id), field("name", &R::name),
                field("category", &R::category), field("description", &R::description).multiline(),
                field("pricing_type", &R::pricing_type), field("default_price", &R::default_price),
                field("default_sessions", &R::default_sessions), field("status", &R::status));
};

template <>
struct RecordOf<store::Course> {
  using R = store::Course;
  // The view sends default_price_dh under the wire name "default_price", the same key CourseIn
  // reads into default_price.
  static constexpr auto description =
      record<R>({"Course"}, field("id", &R::id), field("name", &R::name), field("category", &R::category),
                field("pricing_type", &R::pricing_type), field("default_price", &R::default_price_dh),
                field("default_sessions", &R::default_sessions), field("status", &R::status));
};

template <>
struct RecordOf<store::RoomIn> {
  using R = store::RoomIn;
  // The input and the Room view list the same four fields, in the same order.
  static constexpr auto description =
      record<R>({"RoomIn", RecordForm::named}, field("id", &R::id), field("name", &R::name),
                field("capacity", &R::capacity), field("status", &R::status));
};

template <>
struct RecordOf<store::Room> {
  using R = store::Room;
  static constexpr auto description = record<R>({"Room"}, field("id", &R::id), field("name", &R::name),
                                                field("capacity", &R::capacity), field("status", &R::status));
};

template <>
struct RecordOf<store::FeeItem> {
  using R = store::FeeItem;
  // As with Course, the key "default_price" reads the member default_price_dh.
  static constexpr auto description =
      record<R>({"FeeItem"}, field("id", &R::id), field("name", &R::name), field("default_price", &R::default_price_dh),
                field("active", &R::active));
};

template <>
struct RecordOf<store::DiscountType> {
  using R = store::DiscountType;
  // DiscountType has only this view form here; no input record is described for it.
  static constexpr auto description =
      record<R>({"DiscountType"}, field("id", &R::id), field("name", &R::name), field("kind", &R::kind),
                field("value", &R::value), field("scope", &R::scope), field("active", &R::active));
};

// Their tables are built once, in records.cpp, rather than in every file that reads or writes them.
extern template const RecordTable& table_of<store::CourseIn>();
// Each extern line is paired with an explicit instantiation in records.cpp, so a record added to
// one list also belongs in the other.
extern template const RecordTable& table_of<store::Course>();
extern template const RecordTable& table_of<store::RoomIn>();
extern template const RecordTable& table_of<store::Room>();
extern template const RecordTable& table_of<store::FeeItem>();
extern template const RecordTable& table_of<store::DiscountType>();

}  // namespace zuvo::app
