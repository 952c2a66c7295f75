// The shared frame of the finance commands: the mapping of store failures to the page's error
// record, which also names the input field an Arabic message speaks of.
#pragma once

#include "app/command_error.h"
#include "store/store_error.h"

namespace zuvo::app {

// store_error_to_command_error, then for `validation`: the field from words of the message, and
// the code not_found ("لم يُعثر") or period_locked ("مُقفلة لهذا اليوم من قبل").
CommandError finance_error(const store::StoreError& error);

}  // namespace zuvo::app
