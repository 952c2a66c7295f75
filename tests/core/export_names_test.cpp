// Export file names and the created-at line of a workbook.
#include "core/export_names.h"

#include <gtest/gtest.h>

#include "core/calendar.h"

namespace zuvo::core {
namespace {

// The cases show that spaces of any width, hyphens, dashes and characters not allowed in file
// names each become one hyphen. Leading and trailing hyphens are dropped, and a title with nothing
// left becomes "تقرير".
TEST(ExportNames, SafeTitlesCollapseSeparatorsToOneHyphen) {
  struct Case {
    std::string_view title, safe;
  };
  const Case cases[] = {
      {"الصندوق اليومي / نقدي", "الصندوق-اليومي-نقدي"},
      {"  --  ", "تقرير"},
      {"", "تقرير"},
      {"أ\u00a0ب\u2003ج", "أ-ب-ج"},  // no-break and em spaces
      {"a\"b*c:d<e>f?g\\h|i\u2013j\u2014k", "a-b-c-d-e-f-g-h-i-j-k"},
      {"-x--y-", "x-y"},
  };
  for (const Case& c : cases) EXPECT_EQ(safe_report_title(c.title), c.safe) << c.title;
}

TEST(ExportNames, FileNameUsesTheCentersLocalTimeAndNumbersFromTwo) {
  // 2026-03-05T12:07:30Z is 14:07 at the centre.
  const std::int64_t at = day_number(*parse_date("2026-03-05")) * 86'400'000 + (12 * 3600 + 7 * 60 + 30) * 1000;
  // at is milliseconds since the epoch: the day number times 86,400,000 gives that day's midnight
  // UTC, and 12h07m30s is added to it. The seconds do not appear in the name.
  const std::string name = export_file_name("الخصومات الممنوحة", at);
  EXPECT_EQ(name, "تقرير-الخصومات-الممنوحة-2026-03-05-1407.xlsx");
  // numbered_file_name puts the number before the .xlsx extension, not after it.
  EXPECT_EQ(numbered_file_name(name, 2), "تقرير-الخصومات-الممنوحة-2026-03-05-1407-2.xlsx");
  // 23:30 UTC is already the next local day.
  EXPECT_EQ(export_file_name("", at + (11 * 3600 + 23 * 60) * 1000), "تقرير-تقرير-2026-03-06-0130.xlsx");
}

// Both the T…Z form and the space-separated form are read and moved to local time, so a time late
// on New Year's Eve rolls into the next year. Text that is not a real date, has a wrong separator,
// hour 24 or minute 60 is echoed after the prefix as it was given.
TEST(ExportNames, CreatedAtLineIsLocalTimeOrTheTextUnchanged) {
  EXPECT_EQ(created_at_line("2026-03-05T23:30:10.000Z"), "أُنشئ في 06/03/2026 01:30");
  EXPECT_EQ(created_at_line("2026-12-31 22:00:00"), "أُنشئ في 01/01/2027 00:00");
  EXPECT_EQ(created_at_line("2026-03-05T09:05:00.000Z"), "أُنشئ في 05/03/2026 11:05");
  for (std::string_view bad :
       {"2026-02-30T10:00:00Z", "2026-03-05X10:00", "2026-03-05T24:00", "2026-03-05T10:60", "soon"}) {
    EXPECT_EQ(created_at_line(bad), "أُنشئ في " + std::string(bad));
  }
}

}  // namespace
}  // namespace zuvo::core
