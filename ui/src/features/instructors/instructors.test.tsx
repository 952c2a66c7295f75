import { beforeEach, describe, expect, it } from "vitest";
import { screen, waitFor, within } from "@testing-library/react";
import userEvent from "@testing-library/user-event";
import { install_fake_bridge, refusal, type FakeBridge } from "../../test/fake_bridge";
import { mount_page } from "../../test/mount";
import { catalog, instructor, signed_in } from "../../test/records";
import { today_local } from "../../lib/format";
import type { InstructorBalance, InstructorStatement, PayoutView } from "../../lib/types";
import { check_person, person_form, person_input } from "./PersonDialog";

let bridge: FakeBridge;
const user = userEvent.setup();
const sent = (cmd: string) => bridge.calls.filter((call) => call.cmd === cmd).map((call) => call.args);
const toasts = () => screen.getByRole("status").textContent ?? "";

const STAFF = instructor({ id: "s1", kind: "staff", full_name: "فاطمة الزوي", job_title: "موظفة استقبال", salary: { amount: 900_000, start_date: "2026-10-01" } });
const ARCHIVED = instructor({ id: "a1", full_name: "قديم", status: "archived" });

const balance = (fields: Partial<InstructorBalance> = {}): InstructorBalance => ({
  instructor_id: "i1", instructor_name: "نورا سالم", kind: "instructor", job_title: null, earned: 325_000, paid: 175_000, owed: 150_000, by_group: [], ...fields,
});
const payout = (fields: Partial<PayoutView> = {}): PayoutView => ({
  id: "p1", serial: "P-A-000001", instructor_id: "i1", instructor_name: "نورا سالم", amount: 100_000, method: "cash", transfer_ref: null, note: null,
  paid_at: "2026-12-14T08:00:00.000Z", issued_by_name: "سالم الورفلي", owed_before: 150_000, owed_after: 50_000, status: "valid", ...fields,
});
const statement = (fields: Partial<InstructorStatement> = {}): InstructorStatement => ({
  balance: balance({ by_group: [{ group_id: "g1", group_name: "لغة إنجليزية — مسائي", rule: { kind: "per_session", rate: 25_000 }, earned: 325_000 }] }),
  earnings: [
    { id: "e2", at: "2026-12-10T10:00:00.000Z", group_name: "", source: "adjustment", description_ar: "إلغاء أجر إيصال ملغى", amount: -5_000 },
    { id: "e1", at: "2026-12-01T10:00:00.000Z", group_name: "لغة إنجليزية — مسائي", source: "session", description_ar: "حصة", amount: 25_000 },
  ],
  payouts: [payout()],
  ...fields,
});

beforeEach(() => {
  bridge = install_fake_bridge({
    ...signed_in(),
    catalog_lists: () => catalog({ instructors: [ARCHIVED, instructor(), STAFF] }),
    instructor_balances: () => [balance(), balance({ instructor_id: "s1", instructor_name: "فاطمة الزوي", kind: "staff", earned: 0, paid: 200_000, owed: -200_000 })],
    instructor_statement: () => statement(),
    instructor_save: ({ input }) => instructor(input as object),
    payout_create: ({ input }) => payout({ amount: (input as { amount: number }).amount }),
    earning_adjust: () => statement(),
  });
});

describe("the person dialog's form", () => {
  it("shows a stored phone in the local form and starts a new staff member on a salary from today", () => {
    expect(person_form(instructor(), "instructor").phone).toBe("0912345670");
    const staff = person_form(null, "staff");
    expect(staff).toMatchObject({ kind: "staff", salary_on: true, salary: { amount: 0, start_date: today_local() } });
    expect(person_form(null, "instructor")).toMatchObject({ salary_on: false, salary: null, default_pay_rule: { kind: "percent_collected", percent_bp: 4000 } });
  });

  it.each([
    ["a new staff member without job or salary", person_form(null, "staff"), ["full_name", "phone", "job_title", "salary"]],
    ["an instructor on 0 % without a salary", { ...person_form(instructor(), "instructor"), default_pay_rule: { kind: "percent_billed", percent_bp: 0 } }, ["rule"]],
    ["an instructor on 0 % beside a salary", { ...person_form(instructor(), "instructor"), default_pay_rule: { kind: "percent_billed", percent_bp: 0 }, salary_on: true, salary: { amount: 1, start_date: "2026-01-01" } }, []],
    ["a phone with dots (the native side refuses it later)", { ...person_form(instructor(), "instructor"), phone: "091.234.5670" }, []],
  ] as const)("checks %s", (_, form, fields) => {
    expect(Object.keys(check_person(form))).toEqual(fields);
  });

  it("sends the phone as typed, trims the texts and leaves empty ones out; an edit sends its id and status", () => {
    const form = { ...person_form(instructor({ salary: { amount: 500_000, start_date: "2026-01-01" } }), "instructor"), full_name: "  نورا سالم ", specialties: "  " };
    expect(person_input(form)).toEqual({
      kind: "instructor", full_name: "نورا سالم", phone: "0912345670", default_pay_rule: { kind: "percent_collected", percent_bp: 3000 },
      salary: { amount: 500_000, start_date: "2026-01-01" }, id: "i1", status: "active",
    });
    expect(person_input({ ...form, salary_on: false }).salary).toBeNull();
    // A record read without its pay leaves the stored pay alone.
    const hidden = person_input(person_form(instructor({ default_pay_rule: null, salary: null }), "instructor"));
    expect("salary" in hidden || "default_pay_rule" in hidden).toBe(false);
  });
});

describe("the people list", () => {
  it("shows where each person's pay stands, the total owed, and who can be paid", async () => {
    mount_page("#/instructors");
    const table = await screen.findByRole("table");
    await within(table).findByText("150.000");
    const rows = within(table).getAllByRole("row").slice(1).map((row) => within(row).getAllByRole("cell").map((cell) => cell.textContent));
    expect(rows).toEqual([
      ["قديم مؤرشف091 234 5670", "مدرّب", "\u206630%\u2069 من المحصَّل", "0.000", "0.000", "0.000", ""],
      ["نورا سالم091 234 5670", "مدرّب", "\u206630%\u2069 من المحصَّل", "325.000", "175.000", "150.000", "صرف"],
      ["فاطمة الزوي091 234 5670", "موظفة استقبال", "راتب 900.000 د.ل شهرياً", "0.000", "200.000", "-200.000", ""],
    ]);
    // A negative balance lowers the total: 150 − 200 < 0, so no total is shown.
    expect(screen.queryByText(/المستحق للجميع الآن/)).toBeNull();
    await user.click(screen.getByRole("button", { name: "الموظفون (1)" }));
    expect(within(screen.getByRole("table")).getAllByRole("row")).toHaveLength(2);
  });

  it("pays out no more than owed, then shows the voucher although the row has changed", async () => {
    mount_page("#/instructors");
    await user.click(await screen.findByRole("button", { name: "صرف" }));
    const dialog = await screen.findByRole("dialog", { name: "صرف للمدرّب نورا سالم" });
    const amount = within(dialog).getByLabelText<HTMLInputElement>("المبلغ");
    expect(amount.value).toBe("150.000");
    await user.clear(amount);
    await user.type(amount, "150.001");
    await user.click(within(dialog).getByRole("button", { name: "تحويل" }));
    await user.click(within(dialog).getByRole("button", { name: "صرف وإصدار السند" }));
    expect(within(dialog).getAllByRole("alert").map((alert) => alert.textContent)).toEqual(["المستحق 150.000 د.ل فقط.", "اكتب رقم الحوالة."]);
    expect(sent("payout_create")).toEqual([]);
    await user.clear(amount);
    await user.type(amount, "100");
    await user.click(within(dialog).getByRole("button", { name: "كاش" }));
    await user.type(within(dialog).getByLabelText(/البيان/), " أجر نوفمبر ");
    bridge.answer({ instructor_balances: () => [balance({ owed: 50_000 })] });
    await user.click(within(dialog).getByRole("button", { name: "صرف وإصدار السند" }));
    const voucher = await screen.findByRole("dialog", { name: "سند صرف P-A-000001" });
    expect(sent("payout_create")).toEqual([{ input: { instructor_id: "i1", amount: 100_000, method: "cash", note: "أجر نوفمبر" } }]);
    expect(toasts()).toContain("صُرف 100.000 د.ل للمدرّب نورا سالم بسند \u2066P-A-000001\u2069.");
    expect(within(voucher).getByRole("article").textContent).not.toContain("نسخة");
  });

  it("puts the native side's refusal under the amount and keeps the form", async () => {
    bridge.answer({ payout_create: () => Promise.reject(refusal("validation", "المبلغ أكبر مما في «الخزينة»؛ فيها 20.000 د.ل فقط.", "amount")) });
    mount_page("#/instructors");
    await user.click(await screen.findByRole("button", { name: "صرف" }));
    const dialog = await screen.findByRole("dialog");
    await user.click(within(dialog).getByRole("button", { name: "صرف وإصدار السند" }));
    expect(await within(dialog).findByText("المبلغ أكبر مما في «الخزينة»؛ فيها 20.000 د.ل فقط.")).toBeTruthy();
    expect(within(dialog).getByLabelText<HTMLInputElement>("المبلغ").value).toBe("150.000");
  });

  it("shows an archiving refusal under the status of the person being edited", async () => {
    bridge.answer({
      instructor_save: () => Promise.reject(refusal("validation", "لا يمكن أرشفة المدرّب لأنه يدرّس مجموعة \"لغة — مسائي\". غيّر مدرّبها أولاً.", "status")),
    });
    mount_page("#/instructors/i1");
    await user.click(await screen.findByRole("button", { name: "تعديل" }));
    const dialog = await screen.findByRole("dialog", { name: "تعديل نورا سالم" });
    await user.click(within(dialog).getByRole("button", { name: "مؤرشف" }));
    await user.click(within(dialog).getByRole("button", { name: "حفظ" }));
    const error = await within(dialog).findByText(/لا يمكن أرشفة المدرّب/);
    expect(error.closest(".zv-field")?.textContent).toContain("الحالة");
  });
});

describe("the pay statement", () => {
  it("shows the summary, the groups, every earning and every voucher, a copy marked as such", async () => {
    mount_page("#/instructors/i1");
    await screen.findByRole("heading", { level: 1, name: "نورا سالم" });
    expect(screen.getByRole("region", { name: "ملخص الحساب" }).textContent).toBe("المستحق325.000المصروف175.000المتبقي له150.000 د.ل");
    expect(screen.getByText("لغة إنجليزية — مسائي", { selector: "b" })).toBeTruthy();
    const cancelled = screen.getByText("-5.000");
    expect(cancelled.className).toContain("neg");
    expect(cancelled.closest("tr")?.querySelector(".zv-badge--danger")?.textContent).toBe("مكافأة / خصم");
    await user.click(screen.getByRole("tab", { name: "سندات الصرف (1)" }));
    await user.click(screen.getByRole("button", { name: "طباعة السند P-A-000001" }));
    const copy = await screen.findByRole("dialog", { name: "سند صرف P-A-000001" });
    expect(within(copy).getByText("نسخة")).toBeTruthy();
  });

  it("refuses a deduction above what is owed, and records a bonus with its reason", async () => {
    mount_page("#/instructors/i1");
    await user.click(await screen.findByRole("button", { name: "مكافأة أو خصم" }));
    const dialog = await screen.findByRole("dialog", { name: "مكافأة أو خصم — نورا سالم" });
    await user.click(within(dialog).getByRole("button", { name: "خصم" }));
    await user.type(within(dialog).getByLabelText("المبلغ"), "150.001");
    await user.type(within(dialog).getByLabelText("السبب"), " غ ");
    await user.click(within(dialog).getByRole("button", { name: "تسجيل الخصم" }));
    expect(within(dialog).getAllByRole("alert").map((alert) => alert.textContent)).toEqual(["لا يمكن أن يتجاوز الخصم المستحق (\u2066150.000\u2069 د.ل).", "اكتب السبب."]);
    await user.click(within(dialog).getByRole("button", { name: "مكافأة" }));
    await user.clear(within(dialog).getByLabelText("السبب"));
    await user.type(within(dialog).getByLabelText("السبب"), "ساعات إضافية");
    await user.click(within(dialog).getByRole("button", { name: "إضافة المكافأة" }));
    await waitFor(() => expect(toasts()).toContain("سُجّلت المكافأة."));
    expect(sent("earning_adjust")).toEqual([{ input: { instructor_id: "i1", amount: 150_001, reason: "ساعات إضافية" } }]);
  });

  it("shows the newest earnings with every earning's count first, then every earning; a refused rest is said", async () => {
    const [newest] = statement().earnings;
    let answer_rest: (rest: InstructorStatement) => void = () => {};
    let refuse_rest: (error: unknown) => void = () => {};
    bridge.answer({
      instructor_statement: (args) =>
        (args as { first_earnings?: number }).first_earnings === undefined
          ? new Promise((resolve, reject) => ((answer_rest = resolve), (refuse_rest = reject)))
          : statement({ earnings: [newest], earning_count: 2 }),
    });
    const view = mount_page("#/instructors/i1");
    expect(await screen.findByRole("tab", { name: "تفاصيل المستحق (2)" })).toBeTruthy();
    expect(screen.getByText("-5.000")).toBeTruthy();
    // The older earning's place is kept while it is on its way.
    await waitFor(() => expect(sent("instructor_statement")).toEqual([{ id: "i1", first_earnings: 100 }, { id: "i1" }]));
    expect(document.querySelectorAll(".statement__waiting")).toHaveLength(1);
    answer_rest(statement());
    expect(await screen.findByText("25.000")).toBeTruthy();
    expect(document.querySelectorAll(".statement__waiting")).toHaveLength(0);

    view.unmount();
    mount_page("#/instructors/i1");
    await waitFor(() => expect(sent("instructor_statement")).toHaveLength(4));
    refuse_rest(refusal("internal", "تعذّر القراءة."));
    expect(await screen.findByText("تعذّر القراءة.")).toBeTruthy();
  });

  it("says why a statement is refused instead of staying busy", async () => {
    bridge.answer({ instructor_statement: () => Promise.reject(refusal("not_found", "لم يُعثر على المدرّب.")) });
    mount_page("#/instructors/zz");
    expect(await screen.findByText("لم يُعثر على المدرّب.")).toBeTruthy();
  });

  it("shows no group table and the salary wording for a staff member", async () => {
    bridge.answer({ instructor_statement: () => statement({ balance: balance({ kind: "staff", by_group: statement().balance.by_group }), earnings: [] }) });
    mount_page("#/instructors/s1");
    expect(await screen.findByText("يُحتسب الراتب تلقائياً أول كل شهر.")).toBeTruthy();
    expect(screen.queryByText("طريقة الأجر")).toBeNull();
  });
});
