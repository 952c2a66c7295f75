// The transaction's business date and stored dates read back.
#include "store/dates.h"
#include "store/write_tx.h"

namespace zuvo::store {

core::CalendarDate tx_business_date(const WriteTx& tx) { return core::business_date(tx.tx_now_ms); }

StoreResult<core::CalendarDate> parse_store_date(std::string_view text) {
  auto date = core::parse_date(text.substr(0, 10));
  if (!date) return std::unexpected(domain_error("bad date " + std::string(text)));
  return *date;
}

}  // namespace zuvo::store
