// The command map held to the real program: a centre's first days driven through the bridge, every
// answer parsed with the schema of its command (callBridge fails on a mismatch). Every command of
// the map must be served: one that answers "Command {name} not found" fails the test.
import { describe, expect, it } from "vitest";
import { callBridge, MANAGER, withZuvo, type ZuvoServer } from "./support/zuvo";
import type { CommandArgs, CommandName, CommandResult } from "../src/lib/commands";

/** Calls a command with well-formed arguments and gives its answer; any refusal fails the test. */
async function answer<N extends CommandName>(server: ZuvoServer, command: N, args: CommandArgs<N>): Promise<CommandResult<N>> {
  const reply = await callBridge(server, command, args);
  if (reply.status === 200) return reply.body as CommandResult<N>;
  if (reply.body === `Command ${command} not found`) throw new Error(`the program does not serve ${command}`);
  throw new Error(`${command} refused well-formed arguments: ${reply.status} ${JSON.stringify(reply.body)}`);
}

describe("the command map against the program", () => {
  const zuvo = withZuvo();
  const today = new Date(Date.now() + 2 * 3600_000).toISOString().slice(0, 10);

  it("fits the answers of the first run and of the staff commands", async () => {
    const { server } = zuvo;
    await answer(server, "app_info", {});
    await answer(server, "center_get", {});
    await answer(server, "prefs_get", {});
    await answer(server, "setup_system_check", {});
    await answer(server, "center_save", { patch: { name: "مركز النور للتدريب", city: "طرابلس", phones: ["+218912345678"], accent_primary: "#1f4fa3" } });
    await answer(server, "setup_create_manager", { input: MANAGER });
    await answer(server, "auth_current", {});
    await answer(server, "auth_login", { username: MANAGER.username, password: MANAGER.password });
    await answer(server, "center_get", {});
    await answer(server, "prefs_set", { patch: { time_format: "12h" } });
    await answer(server, "permissions_catalog", {});
    const clerk = await answer(server, "staff_save", {
      input: { full_name: "هدى الفيتوري", username: "huda", password: "Huda-Desk-2026", role: "receptionist", overrides: { "reports.daily": false } },
    });
    await answer(server, "staff_list", {});
    await answer(server, "staff_reset_password", { id: clerk.id, new_password: "Huda-Desk-2027" });
    await answer(server, "log_users", {});
    await answer(server, "log_query", { query: null });
    await answer(server, "log_query", { query: { category: "users", limit: 5 } });
  });

  it("fits the answers of the catalogue, students, groups and enrolment", async () => {
    const { server } = zuvo;
    await answer(server, "catalog_lists", {});
    const course = await answer(server, "course_save", { input: { name: "ICDL", pricing_type: "fixed", default_price: 450_000, category: "حاسوب" } });
    const room = await answer(server, "room_save", { input: { name: "القاعة 1", capacity: 20 } });
    const instructor = await answer(server, "instructor_save", {
      input: { full_name: "سالم المدرب", phone: "0923456789", default_pay_rule: { kind: "percent_collected", percent_bp: 4000 } },
    });
    await answer(server, "catalog_lists", {});

    const created = await answer(server, "student_create", { input: { full_name: "علي محمد سالم", phone: "0912345670", gender: "male" } });
    await answer(server, "student_create", { input: { full_name: "علي محمد سالم", phone: "091-234-5670" } });
    await answer(server, "students_list", { owing: false });
    await answer(server, "students_list", { owing: true });
    await answer(server, "students_search", { q: "علي" });
    await answer(server, "student_check_duplicates", { fullName: "علي محمد سالم", phone: "0912345670" });
    await answer(server, "student_get", { id: created.student.id });

    const slots = [{ weekday: 0, start: "16:00", end: "18:00", room_id: room.id }];
    const group_in = {
      course_id: course.id, name: "المسائية", pricing_type: "fixed", price: 450_000, capacity: 12, start_date: today,
      instructor_id: instructor.id, slots, status: "open",
    } as const;
    await answer(server, "group_conflicts", { input: group_in });
    const group = await answer(server, "group_save", { input: { ...group_in, slots: [...slots] } });
    await answer(server, "groups_list", { status: null });
    await answer(server, "timetable", { from: today, to: today });
    const enrollment = { student_id: created.student.id, group_id: group.id, plan: "full", fee_items: [] } as const;
    await answer(server, "enroll_preview", { input: { ...enrollment, fee_items: [] } });
    await answer(server, "enroll_commit", { input: { ...enrollment, fee_items: [], first_payment: { amount: 100_000, method: "cash" } }, approval: null });
    await answer(server, "student_get", { id: created.student.id });
    await answer(server, "group_set_status", { id: group.id, status: "completed", reason: null });
  });

  it("fits the answers of payments, money, pay and reports", async () => {
    const { server } = zuvo;
    const students = await answer(server, "students_list", { owing: false });
    const student = students[0];
    if (student) {
      await answer(server, "payment_preview", { studentId: student.id, amount: 0 });
      await answer(server, "payment_preview", { studentId: student.id, amount: 50_000 });
      const receipt = await answer(server, "payment_commit", { input: { student_id: student.id, amount: 50_000, method: "cash" } });
      await answer(server, "receipts_list", { date: null, studentId: student.id });
      await answer(server, "receipt_get", { id: receipt.id });
      await answer(server, "receipt_void", { id: receipt.id, approval: null });
    }

    const accounts = await answer(server, "money_accounts_list", {});
    const bank = await answer(server, "money_account_save", { input: { kind: "bank", name: "مصرف الجمهورية", bank_name: "الجمهورية", account_no_masked: "0012345678" } });
    const cash = accounts.find((account) => account.kind === "cash");
    if (cash) await answer(server, "opening_balance_set", { input: { money_account_id: cash.id, amount: 500_000, date: today } });
    const categories = await answer(server, "expense_categories_list", {});
    await answer(server, "expense_category_save", { input: { name: "قرطاسية" } });
    const category = categories[0];
    if (category) {
      await answer(server, "expense_create", { input: { category_id: category.id, amount: 20_000, method: "cash", paid_to: "المكتبة", date: today } });
    }
    await answer(server, "expenses_list", { from: null, to: null });
    if (cash && bank) await answer(server, "transfer_create", { input: { from_account_id: cash.id, to_account_id: bank.id, amount: 100_000, date: today } });
    await answer(server, "transfers_list", { from: today, to: today });
    await answer(server, "cash_close_preview", { date: today, money_account_id: null });
    await answer(server, "period_lock_get", {});

    const balances = await answer(server, "instructor_balances", {});
    if (balances[0]) await answer(server, "instructor_statement", { id: balances[0].instructor_id });
    await answer(server, "home", {});
    await answer(server, "report_run", { kind: "income_expense", params: {} });
    await answer(server, "report_run", { kind: "daily_cash", params: { date: today } });
    await answer(server, "auth_logout", {});
    expect(await answer(server, "auth_current", {})).toBeNull();
  });
});
