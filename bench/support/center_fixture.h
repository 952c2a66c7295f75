// The large centre the benchmarks measure: three years of a centre's life written through the
// program's own commands and store operations (every row journaled, every entry balanced),
// seeded so that it is the same on every run, and kept on disk between runs keyed by its seed,
// its size and the build (encrypted or plain) that wrote it.
#pragma once

#include <cstdint>
#include <filesystem>
#include <string>

#include "core/calendar.h"

namespace zuvo::bench {

struct FixtureSize {
  int students = 10'000;
  int courses = 60;
  int rooms = 40;
  int groups = 400;
  int instructors = 30;
  int payments = 100'000;
  int expenses = 5'000;

  // The full centre scaled to `students` (groups, payments and expenses in proportion).
  static FixtureSize for_students(int students);
};

struct FixturePlan {
  std::uint64_t seed = 1;
  FixtureSize size;
  // The three years the centre has lived: its first day and its last (the "today" it is left at).
  core::CalendarDate first_day = *core::make_date(2023, 1, 1);
  core::CalendarDate last_day = *core::make_date(2025, 12, 31);

  // The cache entry's name: seed, size and build.
  std::string key(std::string_view build) const;
};

// The ProgramData folder of the fixture under `cache_root`, generated first when it is missing.
// Generation prints its progress on standard error.
std::filesystem::path ensure_fixture(const std::filesystem::path& cache_root, const FixturePlan& plan,
                                     std::string_view build);

}  // namespace zuvo::bench
