// The start-up catch-up of class sessions, through the program's own start-up hook: a new group
// gets its past meetings too, a group that has sessions gets them only from today on, and a start
// with nothing due writes nothing.
#include <gtest/gtest.h>

#include "tests/app/class_groups_fixture.h"

namespace zuvo::test {
namespace {

using SessionCatchUp = ClassGroupCenter;

TEST_F(SessionCatchUp, EveryMeetingGroupIsBroughtToItsHorizonAtStart) {
  // Mondays 10:00: one group new since 2 March, one running since January with one session.
  const std::string fresh = open_group("جديدة", "2026-03-02");
  const std::string running = open_group("قائمة", "2026-01-05");
  const std::string planned = open_group("لاحقة", "2026-04-06", "planned");
  const std::string finished = open_group("منتهية", "2026-03-02", "completed");
  rows([&](GroupRows& r) {
    for (const std::string& group : {fresh, running, planned, finished}) r.slot(group, 1, "10:00", "11:00", hall);
    r.session(running, "2026-01-05", "10:00", "11:00", hall, "held");
  });
  app.reopen();

  auto dates = [&](const std::string& group) {
    return app.texts("SELECT date FROM session WHERE group_id = ?1 ORDER BY date", {group});
  };
  const auto fresh_dates = dates(fresh);
  ASSERT_EQ(fresh_dates.size(), 14u);
  EXPECT_EQ(fresh_dates.front(), "2026-03-02");
  EXPECT_EQ(fresh_dates.back(), "2026-06-01");
  const auto running_dates = dates(running);
  ASSERT_EQ(running_dates.size(), 13u);
  EXPECT_EQ(running_dates[0], "2026-01-05");
  EXPECT_EQ(running_dates[1], "2026-03-16");  // the Mondays it missed before today stay empty
  const auto planned_dates = dates(planned);
  EXPECT_EQ(planned_dates.front(), "2026-04-06");
  EXPECT_EQ(planned_dates.back(), "2026-06-29");  // 84 days after its start
  EXPECT_EQ(dates(finished), std::vector<std::string>{});
  EXPECT_EQ(app.count("SELECT count(DISTINCT tx_id) FROM change_journal WHERE entity = 'session' AND op = 'insert'"),
            1);
  EXPECT_EQ(app.count("SELECT count(*) FROM activity_log WHERE entity = 'session'"), 0);

  // Nothing is due at the next start: nothing is written.
  const std::int64_t journal = app.count("SELECT count(*) FROM change_journal");
  app.reopen();
  EXPECT_EQ(app.count("SELECT count(*) FROM change_journal"), journal);
}

}  // namespace
}  // namespace zuvo::test
