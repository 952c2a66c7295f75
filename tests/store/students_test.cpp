// The student store: registration numbers and stored values, duplicate matches, the dues summary
// with its day boundaries, the owing filter, the search and its limit.
#include "store/students/students.h"

#include <gtest/gtest.h>

#include <iterator>
#include <tuple>

#include "core/arabic_search.h"
#include "store/connection.h"
#include "store/store.h"
#include "store/write_tx.h"
#include "tests/support/money.h"
#include "tests/support/school_rows.h"
#include "tests/support/test_store.h"
#include "tests/support/test_system.h"

namespace zuvo::store {
namespace {

// SetUp pins the clock to this instant, so created_at and every dues split below are fixed. kToday
// must be the business day this instant falls on.
constexpr std::int64_t kNow = 1'718'000'000'000;  // 2024-06-10T06:13:20Z: business day 2024-06-10
const core::CalendarDate kToday{2024, 6, 10};

class StudentStoreTest : public testing::Test {
 protected:
  void SetUp() override { test::machine().pin_clock_ms(kNow); }
  // The clock is unpinned in TearDown, so the pin lasts only for this test.
  void TearDown() override { test::machine().unpin_clock(); }

  // Registers a student in its own write transaction acting as "user-1". The given name and phone
  // override whatever `extra` holds. On failure it records the error text and returns a default
  // Student, so the test carries on.
  Student add(std::string_view name, std::string_view phone, StudentIn extra = {}) {
    extra.full_name = name;
    extra.phone = phone;
    auto saved = db.in_tx("user-1", [&](WriteTx& tx) { return insert_student(tx, core::new_id(), extra); });
    EXPECT_TRUE(saved) << (saved ? "" : saved.error().display());
    return saved.value_or(Student{});
  }
  // value() turns a read error into an exception that ends the test.
  StudentDues dues(std::string_view id) { return student_dues(db.store.conn, id, kToday).value(); }

  test::TestStore db;
  // Inserts fixture rows straight on the store's connection. It is declared after db so that it is
  // built after the connection it uses, since members initialise in declaration order.
  test::SchoolRows rows{db.store.conn};
};

TEST_F(StudentStoreTest, RegistrationTakesTheNextNumberAndStoresTheRowOnce) {
  StudentIn extra;
  extra.guardian_name = "  والد  ";
  extra.notes = "  ";
  extra.birth_date = "";
  Student first = add("سالم علي", "+218912345678", extra);
  // The first registration on an empty table takes 1001.
  EXPECT_EQ(first.student_no, 1001);
  EXPECT_EQ(first.status, "active");
  // The guardian name is trimmed on the way in.
  EXPECT_EQ(first.guardian_name, "والد");
  EXPECT_EQ(first.created_at, "2024-06-10T06:13:20.000Z");
  // Notes of only spaces are kept as they are ('  '). The empty birth date and the absent national
  // id and address are stored as NULL, and updated_at starts equal to created_at.
  EXPECT_EQ(db.texts("SELECT quote(notes) || quote(birth_date) || quote(national_id) || quote(address) || "
                     "(updated_at = created_at) FROM student"),
            std::vector<std::string>{"'  'NULLNULLNULL1"});
  // A registration writes exactly two journal rows in this order: the student (with only name and
  // number as fields), then its activity-log entry.
  EXPECT_EQ(
      db.texts("SELECT entity || ' ' || entity_id || ' ' || op || ' ' || fields FROM change_journal ORDER BY seq"),
      (std::vector<std::string>{
          "student " + first.id + " insert {\"full_name\":\"سالم علي\",\"student_no\":1001}",
          "activity_log " + db.texts("SELECT id FROM activity_log")[0] + " insert {\"action\":\"student.create\"}"}));
  EXPECT_EQ(db.texts("SELECT summary_ar FROM activity_log"),
            std::vector<std::string>{"تسجيل الطالب سالم علي برقم 1001"});
  EXPECT_EQ(add("منى علي", "+218912345679").student_no, 1002);

  // Gaps are never filled: the next number follows the highest.
  rows.student("قديم", "+218911111111", 1500);
  // A row inserted directly with number 1500 makes the next registration 1501, not 1003: the next
  // number is the highest plus one.
  EXPECT_EQ(add("نادية", "+218911111112").student_no, 1501);
}

// The registration answers with the record it wrote, without reading it back: every field must be
// what get_student reads from the stored row, whichever optional values were given.
TEST_F(StudentStoreTest, TheRegistrationsRecordIsTheStoredRow) {
  // The compared fields; notes and birth date are not among them.
  const auto tie = [](const Student& s) {
    return std::tie(s.id, s.student_no, s.full_name, s.phone, s.phone2, s.guardian_name, s.guardian_phone, s.gender,
                    s.status, s.created_at);
  };
  // The cases are: nothing optional, padded guardian name with other fields set, guardian name of
  // spaces with a birth date and notes, and every optional text empty.
  const std::vector<StudentIn> cases = {
      {},
      {.phone2 = "+218923456789", .guardian_name = "  والد  ", .guardian_phone = "+218934567890", .gender = "female"},
      {.guardian_name = "   ", .birth_date = "2010-01-02", .gender = "male", .notes = "ملاحظة"},
      {.phone2 = "", .guardian_name = "", .guardian_phone = "", .birth_date = "", .notes = ""},
  };
  int phone = 0;
  for (const StudentIn& extra : cases) {
    // Each case gets its own name and phone (suffixes 10 to 13) so no registration collides with
    // an earlier one.
    const Student answered = add("طالب " + std::to_string(phone), "+2189100000" + std::to_string(10 + phone), extra);
    ++phone;
    auto stored = get_student(db.store.conn, answered.id);
    // The read returns a result holding an optional, so both the read and the row must be present.
    ASSERT_TRUE(stored && *stored) << answered.id;
    EXPECT_EQ(tie(answered), tie(**stored)) << "case " << phone;
  }
}

TEST_F(StudentStoreTest, ARefusedRegistrationLeavesNothingAndTakesNoNumber) {
  add("سالم علي", "+218912345678");
  StudentIn bad;
  bad.gender = "";  // refused by the table
  bad.full_name = "منى علي";
  bad.phone = "+218912345679";
  // No acting user here, so the refusal does not depend on who registers.
  auto refused = db.in_tx(std::nullopt, [&](WriteTx& tx) { return insert_student(tx, core::new_id(), bad); });
  ASSERT_FALSE(refused);
  EXPECT_EQ(refused.error().kind(), StoreError::Kind::Sqlite);
  // The counts are those of the first registration alone: the refused insert left no student,
  // activity or journal row.
  EXPECT_EQ(db.count("SELECT count(*) FROM student"), 1);
  EXPECT_EQ(db.count("SELECT count(*) FROM activity_log"), 1);
  EXPECT_EQ(db.count("SELECT count(*) FROM change_journal"), 2);
  // The refused registration consumed no number, so the next one still gets 1002.
  EXPECT_EQ(add("منى علي", "+218912345679").student_no, 1002);
}

TEST_F(StudentStoreTest, DuplicatesMatchByNormalisedPhoneOrExactLongName) {
  Student salem = add("سالم علي محمد", "+218912345678");
  add("منى", "+218921111111");
  struct Case {
    const char* name;
    const char* phone;
    std::vector<std::pair<std::string, bool>> matches;  // id, same_phone
  };
  // Phones match once typed forms are normalised to the stored international form. Names match
  // only exactly after trimming.
  const Case cases[] = {
      {"أحمد", "091-234-5678", {{salem.id, true}}},              // typed form of a stored phone
      {"  سالم علي محمد  ", "0930000000", {{salem.id, false}}},  // trimmed name, other phone
      {"سالم علي محمد", "0912345678", {{salem.id, true}}},       // both: one match, same phone
      {"منى", "not a phone", {}},                                // 3-letter names never match
      {"سالم  علي محمد", "0930000000", {}},                      // no folding of inner spaces
  };
  for (const Case& c : cases) {
    auto found = find_duplicate_students(db.store.conn, c.name, c.phone).value();
    std::vector<std::pair<std::string, bool>> got;
    // Only id and the same-phone flag are compared, in the order returned, so a student matching
    // by both appears once.
    for (const DuplicateMatch& m : found) got.emplace_back(m.id, m.same_phone);
    EXPECT_EQ(got, c.matches) << c.name << " / " << c.phone;
  }
}

TEST_F(StudentStoreTest, DuesSplitAtTheDayAndCountOnlyWhatValidPaymentsLeftUnpaid) {
  Student s = add("سالم علي", "+218912345678");
  rows.due(s.id, "2024-06-10", 100'000);  // due today: now
  rows.due(s.id, "2024-06-11", 40'000);   // tomorrow: later
  const std::string yesterday = rows.due(s.id, "2024-06-09", 60'000);
  // The payment allocates 25,000 to yesterday's 60,000 due, leaving 35,000 of it unpaid.
  rows.payment(s.id, 25'000, "2024-06-09T10:00:00.000Z", {{yesterday, 25'000}});  // partly paid
  const std::string voided = rows.due(s.id, "2024-05-01", 10'000, std::nullopt, "fee_item");
  // Voiding the payment drops its allocation, so the 10,000 due counts as wholly unpaid again.
  rows.void_payment(rows.payment(s.id, 10'000, "2024-05-01T10:00:00.000Z", {{voided, 10'000}}));
  rows.credit_line(s.id, 70'000, 0);
  rows.credit_line(s.id, 0, 20'000);

  StudentDues d = dues(s.id);
  // Due now is everything dated up to today: 100,000 today, plus 60,000 − 25,000 = 35,000 from
  // yesterday, plus the 10,000 from the voided payment.
  EXPECT_EQ(d.due_now, 100'000 + 35'000 + 10'000);
  EXPECT_EQ(d.due_later, 40'000);
  // Credit is the lines' first column minus their second: 70,000 − 20,000 = 50,000.
  EXPECT_EQ(d.credit, 50'000);
  // An unknown student gives zero sums rather than an error.
  EXPECT_EQ(dues("nobody").due_now, 0);
}

TEST_F(StudentStoreTest, ListKeepsOwingStudentsByDueNowAlone) {
  Student clear = add("لا شيء عليه", "+218911000001");
  Student later = add("مستحق غداً", "+218911000002");
  Student credit_rich = add("رصيده أكبر", "+218911000003");
  rows.due(later.id, "2024-06-11", 5'000);
  rows.due(credit_rich.id, "2024-06-01", 300'000);
  rows.credit_line(credit_rich.id, 500'000, 0);
  const std::string group = rows.group(rows.course("رياضيات"), "أ");
  rows.enrollment(clear.id, group, "2024-06-01T08:00:00.000Z", "active");
  // Of the two enrollments, only the active one counts, giving 1 for `clear` at the check below.
  rows.enrollment(clear.id, group, "2024-06-02T08:00:00.000Z", "frozen");

  auto all = list_students(db.store.conn, false, kToday).value();
  ASSERT_EQ(all.size(), 3u);
  // The list is in descending student number, so the last registered (1003) comes first.
  EXPECT_EQ(all[0].student.id, credit_rich.id);  // highest number first
  EXPECT_EQ(all[2].student.id, clear.id);
  EXPECT_EQ(all[2].active_enrollments, 1);
  // Net of credit this student is 300,000 − 500,000 = −200,000.
  EXPECT_EQ(core::checked_sub(all[0].due_now, all[0].credit).value(), -200'000);

  auto owing = list_students(db.store.conn, true, kToday).value();
  ASSERT_EQ(owing.size(), 1u);
  // Still listed as owing, because the filter looks at due now alone and ignores credit. The
  // student owing only tomorrow and the one with nothing due are dropped.
  EXPECT_EQ(owing[0].student.id, credit_rich.id);
}

TEST_F(StudentStoreTest, DueSumsBeyondTheMoneyRangeAreRefusedNotWrapped) {
  Student s = add("سالم علي", "+218912345678");
  // INT64_MAX plus 1 cannot be summed in 64 bits.
  rows.due(s.id, "2024-06-01", INT64_MAX);
  rows.due(s.id, "2024-06-02", 1);
  auto d = student_dues(db.store.conn, s.id, kToday);
  ASSERT_FALSE(d);
  // The overflow comes back as an error rather than a wrapped, negative total.
  EXPECT_EQ(d.error().display(), "money overflow");
}

TEST_F(StudentStoreTest, SearchFindsByFoldedNamePhoneOrNumberNewestFirstUpToTwenty) {
  Student ahmed = add("أحمد سالم", "+218912345678");
  StudentIn with_phone2;
  with_phone2.phone2 = "+218955555555";
  Student other = add("فاطمة علي", "+218921111111", with_phone2);
  auto ids = [&](std::string_view q) {
    std::vector<std::string> out;
    auto found = search_students(db.store.conn, q, kToday).value();
    for (const StudentSummary& s : found) out.push_back(s.student.id);
    return out;
  };
  // A query without the hamza finds a name written with it, since letters are folded on both
  // sides.
  EXPECT_EQ(ids("احمد"), std::vector<std::string>{ahmed.id});
  // A final ه matches a stored ة.
  EXPECT_EQ(ids("فاطمه"), std::vector<std::string>{other.id});
  // The local form of the phone matches the stored +218 form.
  EXPECT_EQ(ids("0912345678"), std::vector<std::string>{ahmed.id});
  EXPECT_EQ(ids("1002"), std::vector<std::string>{other.id});
  // Only the first phone is searched, so the second phone finds nothing.
  EXPECT_EQ(ids("955555555"), std::vector<std::string>{});  // the second phone is not searched
  // A query of only spaces matches nothing instead of everyone.
  EXPECT_EQ(ids("   "), std::vector<std::string>{});

  // These 25 students take numbers 1003 to 1027, and each name contains the query below.
  for (int i = 0; i < 25; ++i) add("طالب " + std::to_string(i), "+21891000" + std::to_string(1000 + i));
  auto many = search_students(db.store.conn, "طالب", kToday).value();
  ASSERT_EQ(many.size(), 20u);
  // Newest first and cut at twenty: 1027 down to 1027 − 19 = 1008.
  EXPECT_EQ(many.front().student.student_no, 1027);
  EXPECT_EQ(many.back().student.student_no, 1008);
}

// The index only narrows which students are read: for every kind of text typed (one, two or many
// characters, folded letters, phones in every form, numbers, quotes, marks, misses) the answer is
// the one a walk over every student newest first gives, also past the 20th match.
TEST_F(StudentStoreTest, SearchThroughTheIndexAnswersAsAWalkOverEveryStudent) {
  const char* names[] = {"أحمد سالم",    "محمد علي",    "فاطمة الزهراء", "عيسى موسى",  "آمنة إبراهيم",
                         "Ali \"Bo\" x", "سالم أحمد",   "مريم",          "هبة الله",   "ليلى مصطفى",
                         "إسراء",        "حمدي المحمد", "زكريا يحيى",    "عبد الرحمن", "أ ب ت"};
  for (int i = 0; i < 60; ++i) {
    // Sixty students cycle the fifteen names four times each. The phones spread over five
    // prefixes, and 1000000 + i·7919 stays seven digits up to i = 59 (1467221).
    add(names[i % std::size(names)], "+2189" + std::to_string(1 + i % 5) + std::to_string(1000000 + i * 7919));
  }
  // The reference answer: read every student newest first and keep the first 20 that
  // SearchQuery::matches accepts. A query that folds to nothing gives no result, as the search
  // does.
  auto walk = [&](std::string_view q) {
    const core::SearchQuery query(q);
    std::vector<std::string> out;
    if (query.empty()) return out;
    auto all =
        db.store.conn.query("SELECT id, full_name, phone, student_no FROM student ORDER BY student_no DESC", {},
                            [](Row& row) { return std::tuple(row.text(0), row.text(1), row.text(2), row.i64(3)); });
    for (const auto& [id, name, phone, number] : all.value()) {
      if (out.size() < 20 && query.matches(name, phone, number)) out.push_back(id);
    }
    return out;
  };
  auto searched = [&](std::string_view q) {
    std::vector<std::string> out;
    const std::vector<StudentSummary> found = search_students(db.store.conn, q, kToday).value();
    for (const StudentSummary& s : found) out.push_back(s.student.id);
    return out;
  };
  const char* queries[] = {"ا",     "أ",     "م",         "ظ",          "مد",      "ظظ",         "ى",    "ة",
                           "احمد",  "أحمد",  "سالم احمد", "محمد علي",   "ظظظ",     "سليمان غير", "Bo",   "\"Bo\"",
                           "\"",    "i \"B", "x",         "1001",       "100",     "25",         "7",    "0912",
                           "00218", "218",   "+218 92",   "0961234567", "(091) 1", "1 0 0 2",    "\x02", "ا\x02",
                           "هبه",   "يحيي",  " ليلى ",    "مصطفي"};
  // The queries cover single and double letters, folded letters, quotes, control bytes, partial
  // and formatted phones, spaced digits, and texts that match nobody.
  for (const char* q : queries) EXPECT_EQ(searched(q), walk(q)) << "q = " << q;
  // A long text asks the index for its first trigrams only, and is still checked whole.
  const std::string pasted = std::string("محمد علي") + std::string(200, 'x');
  for (const std::string& q : {std::string("أحمد سالم أحمد سالم أحمد سالم"), pasted, pasted.substr(0, 8)}) {
    EXPECT_EQ(searched(q), walk(q)) << "q = " << q;
  }
  // Guards the comparison above: with sixty students "ا" really exceeds twenty matches, so the
  // limit is exercised.
  EXPECT_EQ(walk("ا").size(), 20u);  // the limit is reached through the index too
}

}  // namespace
}  // namespace zuvo::store
