// Stand-ins for the pay operations until instructor pay is built: they write nothing and report
// nothing earned. This file goes away when the pay store lands.
#include "store/pay_hooks.h"

namespace zuvo::store {

StoreResult<std::vector<EarningRef>> find_earnings(Connection&, EarningsOf, std::string_view) {
  return std::vector<EarningRef>{};
}

StoreResult<std::uint32_t> post_earning_reversal(WriteTx&, const std::vector<EarningRef>&, std::string_view,
                                                 std::string_view, std::string_view) {
  return 0u;
}

StoreResult<void> reverse_payment_earnings(WriteTx&, std::string_view, std::string_view) { return {}; }
StoreResult<void> earn_on_charge(WriteTx&, const BilledCharge&) { return {}; }
StoreResult<void> earn_on_installment(WriteTx&, std::string_view, std::string_view, core::Dirhams, std::string_view,
                                      std::string_view, const core::CalendarDate&) {
  return {};
}
StoreResult<void> earn_fixed_at_group_start(WriteTx&, std::string_view, const core::CalendarDate&) { return {}; }
StoreResult<void> record_group_pause(WriteTx&, std::string_view, const core::CalendarDate&) { return {}; }

}  // namespace zuvo::store
