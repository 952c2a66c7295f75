// Clock readings through the machine seam.
#include "core/clock.h"

#include "core/system.h"

namespace zuvo::core {

std::int64_t now_ms() {
  std::int64_t ms = system().clock_ms();
  return ms < 0 ? 0 : ms;
}

CalendarDate business_today() { return business_date(now_ms()); }

}  // namespace zuvo::core
