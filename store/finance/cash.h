// The cash day of a money account (opening, the day's worded movements, the expected amount, its
// current close and whether the day is locked), computed from the journal on every call, and the
// daily close of a cash box: the over/short entry, the superseded close's reversal after a
// reopen, and the lock of the day when its last open active cash box is closed.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "core/calendar.h"
#include "core/cash_day.h"
#include "core/money.h"
#include "store/forward.h"
#include "store/store_error.h"

namespace zuvo::store {

struct CashDayClose {
  core::Dirhams expected;
  core::Dirhams counted;
  core::Dirhams difference;
  std::string by;
  std::optional<std::string> note;
  std::string at;
};

struct CashDay {
  std::string date;
  std::string money_account_id;
  std::string account_name;
  core::Dirhams opening;
  core::Dirhams cash_in;
  core::Dirhams cash_out;
  core::Dirhams expected;
  std::vector<core::CashDayLine> lines;
  bool locked = false;
  std::optional<CashDayClose> closed;
  bool stale = false;  // the current close expected another amount than the day expects now
};

// An absent or blank id means the default cash box. Read-only.
StoreResult<CashDay> compute_cash_day(Connection& conn, const core::CalendarDate& date,
                                      const std::optional<std::string>& money_account_id);

struct CurrentClose {
  std::string id;
  CashDayClose close;
  std::optional<std::string> journal_entry_id;
};

// The box's newest close of the day made after the day's last reopen.
StoreResult<std::optional<CurrentClose>> current_cash_close(Connection& conn, std::string_view money_account_id,
                                                            std::string_view date);
// The over/short entry of the box's newest close of the day that is not reversed yet.
StoreResult<std::optional<std::string>> find_superseded_close_entry(Connection& conn, std::string_view money_account_id,
                                                                    std::string_view date);
// Active cash boxes without a current close for the day.
StoreResult<std::int64_t> count_unclosed_cash_boxes(Connection& conn, std::string_view date);

// Validates and closes one cash box for one day with the counted amount; gives the box's id.
StoreResult<std::string> close_cash_box(WriteTx& tx, const core::CalendarDate& date, core::Dirhams counted,
                                        std::string_view note, const std::optional<std::string>& money_account_id,
                                        const core::CalendarDate& today);

}  // namespace zuvo::store
