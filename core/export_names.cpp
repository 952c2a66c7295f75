// Export file names and the created-at line.
#include "core/export_names.h"

#include <cstdio>
#include <optional>
#include <vector>

#include "core/calendar.h"
#include "core/report_table.h"
#include "core/text.h"

namespace zuvo::core {
namespace {

// Only a trailing ".xlsx" is stripped by numbered_file_name, and only this exact lower-case
// spelling matches there.
constexpr std::string_view kXlsx = ".xlsx";
// The trailing space belongs to the prefix, so created_at_line adds no separator of its own, even
// when it returns the text unchanged.
constexpr std::string_view kCreatedAt = "أُنشئ في ";

// The ASCII hyphen is a separator too, so hyphens already in the title merge with neighbouring
// separators into one.
bool made_hyphen(char32_t c) {
  switch (c) {
    case U'"':
    case U'*':
    case U'/':
    case U':':
    case U'<':
    case U'>':
    case U'?':
    case U'\\':
    case U'|':
    case U'\u2013':
    case U'\u2014':
    case U'-': return true;
    default: return is_white_space(c);
  }
}

// Exactly two ASCII digits give 0..99; anything else gives none, which makes created_at_line keep
// the text as it is.
std::optional<int> two_digits(std::string_view text) {
  if (text.size() != 2 || text[0] < '0' || text[0] > '9' || text[1] < '0' || text[1] > '9') return std::nullopt;
  return (text[0] - '0') * 10 + (text[1] - '0');
}

std::string padded(int value) {
  char buffer[16];
  // For the hours and minutes passed here, "%02d" gives 7 as "07" and 14 as "14".
  std::snprintf(buffer, sizeof buffer, "%02d", value);
  return buffer;
}

}  // namespace

std::string safe_report_title(std::string_view title) {
  // A separator opens a new piece only when the current one is non-empty, and empty pieces are
  // skipped in the join. So " a--b " gives {"a","b",""} and then "a-b".
  std::vector<std::string> pieces(1);
  for (std::size_t i = 0; i < title.size();) {
    std::size_t len = utf8_sequence_length(title, i);
    // When utf8_sequence_length gives 0 at i, that byte is copied as it stands and the scan moves
    // on by one byte. Such a byte is never tested as a separator.
    if (len == 0) {
      pieces.back().push_back(title[i]);
      ++i;
      continue;
    }
    if (made_hyphen(code_point_at(title, i, len))) {
      if (!pieces.back().empty()) pieces.emplace_back();
    } else {
      pieces.back().append(title.substr(i, len));
    }
    i += len;
  }
  std::string safe;
  for (const std::string& piece : pieces) {
    if (piece.empty()) continue;
    if (!safe.empty()) safe.push_back('-');
    safe.append(piece);
  }
  // The fallback also covers a title made only of separators.
  return safe.empty() ? std::string("تقرير") : safe;
}

std::string export_file_name(std::string_view title, std::int64_t now_ms) {
  // The offsets take the date from the first ten characters, and hour and minute from 11–12 and
  // 14–15. A text like "2026-03-05 14:07…" gives "2026-03-05" and "1407".
  const std::string local = format_timestamp(now_ms + kBusinessOffsetMs);
  const std::string date = local.substr(0, 10);
  const std::string time = local.substr(11, 2) + local.substr(14, 2);
  return "تقرير-" + safe_report_title(title) + "-" + date + "-" + time + std::string(kXlsx);
}

std::string numbered_file_name(std::string_view file_name, std::uint64_t n) {
  std::string_view stem = file_name;
  if (stem.ends_with(kXlsx)) stem.remove_suffix(kXlsx.size());
  return std::string(stem) + "-" + std::to_string(n) + std::string(kXlsx);
}

std::string created_at_line(std::string_view generated_at) {
  const auto unchanged = [&] { return std::string(kCreatedAt) + std::string(generated_at); };
  // Fewer than 16 characters cannot hold date and time, and this also keeps generated_at[10] and
  // the substr calls within the text.
  if (generated_at.size() < 16) return unchanged();
  auto date = parse_date(generated_at.substr(0, 10));
  auto hour = two_digits(generated_at.substr(11, 2));
  auto minute = two_digits(generated_at.substr(14, 2));
  const char separator = generated_at[10];
  if (!date || (separator != 'T' && separator != ' ') || !hour || *hour > 23 || !minute || *minute > 59) {
    return unchanged();
  }
  // Adding 120 minutes moves UTC onto the centre's clock. The total is at most 1559, so at most
  // one day carries: 23:30 gives 1530, which becomes 90, that is 01:30 on the next day.
  int minutes = *hour * 60 + *minute + 120;
  CalendarDate day = *date;
  if (minutes >= 24 * 60) {
    minutes -= 24 * 60;
    day = add_days(day, 1);
  }
  return std::string(kCreatedAt) + slash_date(day) + " " + padded(minutes / 60) + ":" + padded(minutes % 60);
}

}  // namespace zuvo::core
