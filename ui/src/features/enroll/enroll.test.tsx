import { beforeEach, describe, expect, it } from "vitest";
import { screen, waitFor, within } from "@testing-library/react";
import userEvent from "@testing-library/user-event";
import type { EnrollIn, GroupDetail } from "../../lib/types";
import { install_fake_bridge, refusal, type FakeBridge } from "../../test/fake_bridge";
import { mount_page } from "../../test/mount";
import { MANAGER, profile, receipt, signed_in, student } from "../../test/records";
import { billing_day, can_confirm, discount_record, entry_problem, read_percent, schedule_summary, type EnrollChoices } from "./enroll_input";

function group(fields: Partial<GroupDetail>): GroupDetail {
  return {
    id: "g1", course_id: "c1", course_name: "إنجليزي", name: "المسائية", pricing_type: "fixed", price: 300_000, capacity: 12,
    enrolled: 3, waiting: 0, start_date: "2026-03-01", end_date: null, status: "open", instructor_id: "i1", instructor_name: "نوري",
    pay_rule: null, slots: [{ weekday: 0, start: "16:00", end: "18:00", room_id: "r1" }, { weekday: 2, start: "16:00", end: "18:00", room_id: "r1" }],
    ...fields,
  };
}

const CHOICES: EnrollChoices = {
  student_id: "s1", group_id: "g1", plan: "full", count: 3, first_due: "2026-03-31", mode: "none", type_id: "", value: null, reason: "", fee_ids: [],
};

describe("the enrolment input", () => {
  it.each([
    ["15", 15_000],
    ["12.5", 12_500],
    ["100", 100_000],
    ["0", null],
    ["100.5", null],
    ["١٥", null],
    ["abc", null],
    ["", null],
  ])("reads the percent %s as %s thousandths", (text, value) => {
    expect(read_percent(text)).toBe(value);
  });

  it("makes the discount record from a percent, an amount or a ready-made type", () => {
    const types = [{ id: "t1", name: "خصم الإخوة", kind: "percent" as const, value: 1000, scope: "once" as const, active: true }];
    expect(discount_record({ ...CHOICES, mode: "percent", value: 12_500, reason: "متفوق" }, types)).toEqual({ kind: "percent", value: 1250, reason: "متفوق" });
    expect(discount_record({ ...CHOICES, mode: "fixed", value: 20_000, reason: "x" }, types)).toEqual({ kind: "fixed", value: 20_000, reason: "x" });
    expect(discount_record({ ...CHOICES, mode: "type", type_id: "t1" }, types)).toEqual({ type_id: "t1", kind: "percent", value: 1000, reason: "خصم الإخوة" });
    expect(discount_record({ ...CHOICES, mode: "type", type_id: "" }, types)).toBeUndefined();
    expect(discount_record({ ...CHOICES, mode: "percent", value: null }, types)).toBeUndefined();
  });

  it("summarises a schedule and a billing day", () => {
    expect(schedule_summary(group({}))).toBe("الأحد، الثلاثاء · \u206616:00\u201318:00\u2069");
    expect(schedule_summary(group({ slots: [] }))).toBe("");
    expect([billing_day("2026-03-31"), billing_day("2026-03-16")]).toEqual([28, 16]);
  });

  it("allows confirming only with a quote, a free seat, a transfer reference, a reason and no wrong entry", () => {
    const ok = {
      has_quote: true, group_full: false, pay_now: 90_000, method: "cash" as const, reference: "", mode: "none" as const, value: null, reason: "",
      committing: false, entry_problem: false,
    };
    expect(can_confirm(ok)).toBe(true);
    expect(can_confirm({ ...ok, has_quote: false })).toBe(false);
    expect(can_confirm({ ...ok, group_full: true })).toBe(false);
    expect(can_confirm({ ...ok, method: "transfer", reference: "  " })).toBe(false);
    expect(can_confirm({ ...ok, method: "transfer", reference: "  ", pay_now: null })).toBe(true);
    expect(can_confirm({ ...ok, mode: "percent", value: 10_000, reason: " ab " })).toBe(false);
    expect(can_confirm({ ...ok, committing: true })).toBe(false);
    expect(can_confirm({ ...ok, entry_problem: true })).toBe(false);
  });

  it("counts a wrong entry only in a field that is on screen", () => {
    const fixed = { pricing_type: "fixed" as const };
    const plan = { plan: "equal_installments" as const, mode: "none" as const };
    const cases: Array<[Record<string, string | null>, typeof plan | { plan: "full"; mode: "fixed" | "none" }, typeof fixed | { pricing_type: "monthly" } | undefined, boolean]> = [
      [{ first_due: "x" }, plan, fixed, true],
      [{ first_due: "x" }, { plan: "full", mode: "none" }, fixed, false],
      [{ first_due: "x" }, plan, { pricing_type: "monthly" }, false],
      [{ discount: "x" }, { plan: "full", mode: "fixed" }, fixed, true],
      [{ discount: "x" }, { plan: "full", mode: "none" }, fixed, false],
      [{ pay_now: "x" }, { plan: "full", mode: "none" }, fixed, true],
      [{ pay_now: "x" }, { plan: "full", mode: "none" }, undefined, false],
      [{ pay_now: null }, { plan: "full", mode: "none" }, fixed, false],
    ];
    for (const [problems, choices, chosen, expected] of cases) expect(entry_problem(problems, choices, chosen)).toBe(expected);
  });
});

describe("the enrolment screen", () => {
  let bridge: FakeBridge;
  const quote = (input: EnrollIn) => {
    const discount = input.discount ? (300_000 * input.discount.value) / 10_000 : 0;
    const count = input.plan === "equal_installments" ? (input.installments_count ?? 3) : 1;
    const each = (300_000 - discount) / count;
    return {
      lines: [
        { label: "إنجليزي — المسائية", amount: 300_000, kind: "price" },
        ...(discount ? [{ label: `خصم — ${input.discount!.reason}`, amount: -discount, kind: "discount" }] : []),
      ],
      total: 300_000 - discount,
      installments: Array.from({ length: count }, (_, i) => ({ seq: i + 1, due_date: "2026-03-10", amount: each })),
      monthly: null,
      needs_approval: discount > 0,
      group_full: false,
    };
  };

  beforeEach(() => {
    bridge = install_fake_bridge({
      ...signed_in({ ...MANAGER, role: "receptionist", permissions: ["students.view", "enroll.create", "enroll.discount", "payments.take"] }),
      student_get: () => profile({ student: student({ full_name: "منى سالم" }) }),
      groups_list: () => [group({}), group({ id: "g2", name: "الصباحية", enrolled: 12 })],
      catalog_lists: () => ({ courses: [], rooms: [], instructors: [], fee_items: [], discount_types: [] }),
      enroll_preview: ({ input }) => quote(input as EnrollIn),
      receipt_get: ({ id }) => receipt({ id: String(id) }),
    });
  });

  it("enrols with a discount through the manager's approval and opens the first payment's receipt", async () => {
    const user = userEvent.setup();
    bridge.answer({
      enroll_commit: ({ approval }) => {
        if (!approval) throw refusal("needs_approval", "هذه العملية تحتاج موافقة المدير.");
        return { enrollment: { id: "e1" }, receipt: receipt({ id: "r5" }) };
      },
    });
    mount_page("#/enroll?student=s1");
    await screen.findByText("منى سالم");
    expect(screen.getByRole("radio", { name: /الصباحية/ }).textContent).toContain("ممتلئة");
    await user.click(screen.getByRole("radio", { name: /المسائية/ }));
    expect(screen.getByRole("radio", { name: /المسائية/ }).textContent).toContain("متبقٍ 9 مقاعد");
    await user.click(within(screen.getByRole("region", { name: "طريقة الدفع" })).getByRole("button", { name: "أقساط" }));
    await user.click(screen.getByText("خصم"));
    await user.click(screen.getByRole("button", { name: "نسبة %" }));
    await user.type(screen.getByLabelText("النسبة"), "10");
    await user.type(screen.getByLabelText("السبب"), "اب");
    expect(screen.getByText("اكتب سبب الخصم.")).toBeTruthy();
    const confirm = () => screen.getByRole<HTMLButtonElement>("button", { name: /^تأكيد التسجيل/ });
    expect(confirm().disabled).toBe(true);
    await user.type(screen.getByLabelText("السبب"), "ن");
    const summary = screen.getByRole("complementary", { name: "ملخص التسجيل" });
    await waitFor(() => expect(summary.textContent).toContain("-30.000"));
    // The pay-now amount follows the first of the three instalments until it is edited.
    await waitFor(() => expect(screen.getByLabelText<HTMLInputElement>("المبلغ المدفوع اليوم").value).toBe("90.000"));
    expect(confirm().textContent).toBe("تأكيد التسجيل وطباعة الإيصال");
    await user.click(confirm());

    const approval = await screen.findByRole("dialog", { name: "موافقة المدير" });
    expect(approval.querySelector(".approval__summary")!.textContent).toBe("خصم على تسجيل منى سالم في إنجليزي: 30.000 د.ل");
    await user.type(within(approval).getByLabelText("اسم مستخدم المدير"), "admin");
    await user.type(within(approval).getByLabelText("كلمة مرور المدير"), "right");
    await user.type(within(approval).getByLabelText("السبب"), "أخت طالب{Enter}");
    await waitFor(() => expect(window.location.hash).toBe("#/students/s1"));
    expect(await screen.findByRole("dialog", { name: "إيصال A-000007" })).toBeTruthy();
    expect(screen.getByText("تم تسجيل منى سالم في إنجليزي.")).toBeTruthy();
    const commits = bridge.calls.filter((call) => call.cmd === "enroll_commit").map((call) => call.args as { input: EnrollIn; approval: unknown });
    const first_due_date = commits[0].input.first_due_date;
    expect(first_due_date).toMatch(/^\d{4}-\d{2}-\d{2}$/);
    expect(commits[0]).toEqual({
      input: {
        student_id: "s1", group_id: "g1", plan: "equal_installments", installments_count: 3, first_due_date,
        fee_items: [], discount: { kind: "percent", value: 1000, reason: "ابن" }, first_payment: { amount: 90_000, method: "cash" },
      },
      approval: null,
    });
    expect(commits[1].approval).toEqual({ manager_username: "admin", manager_password: "right", reason: "أخت طالب" });
  });

  it("falls back to the prompt when the quote is refused, and sends no payment once the amount is cleared", async () => {
    const user = userEvent.setup();
    bridge.answer({
      enroll_preview: ({ input }) => {
        const discount = (input as EnrollIn).discount;
        if (discount && discount.value > 300_000) throw refusal("validation", "الخصم أكبر من السعر.");
        return quote(input as EnrollIn);
      },
      enroll_commit: () => ({ enrollment: { id: "e1" }, receipt: null }),
    });
    mount_page("#/enroll?student=s1");
    await user.click(await screen.findByRole("radio", { name: /المسائية/ }));
    await user.click(screen.getByText("خصم"));
    await user.click(screen.getByRole("button", { name: "مبلغ" }));
    await user.type(screen.getByLabelText("المبلغ"), "400");
    await screen.findByText("اختر الطالب والمجموعة لعرض المبالغ.");
    await user.clear(screen.getByLabelText("المبلغ"));
    await user.click(screen.getByRole("button", { name: "بدون" }));
    await waitFor(() => expect(screen.getByLabelText<HTMLInputElement>("المبلغ المدفوع اليوم").value).toBe("300.000"));
    await user.clear(screen.getByLabelText("المبلغ المدفوع اليوم"));
    await screen.findByText("لن يُطبع إيصال الآن.");
    await user.click(screen.getByRole("button", { name: "تأكيد التسجيل" }));
    await waitFor(() => expect(window.location.hash).toBe("#/students/s1"));
    const commit = bridge.calls.find((call) => call.cmd === "enroll_commit")!.args as { input: EnrollIn };
    expect(commit.input.first_payment).toBeUndefined();
    expect(commit.input.discount).toBeUndefined();
    expect(screen.queryByRole("dialog")).toBeNull();
  });
});
