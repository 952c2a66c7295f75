import { beforeEach, describe, expect, it } from "vitest";
import { screen, waitFor, within } from "@testing-library/react";
import userEvent, { type UserEvent } from "@testing-library/user-event";
import { center_today, format_money } from "../../lib/format";
import type { ProfileEnrollment } from "../../lib/types";
import { install_fake_bridge, refusal, type FakeBridge } from "../../test/fake_bridge";
import { mount_page } from "../../test/mount";
import { list_row, MANAGER, profile, signed_in, student } from "../../test/records";
import { sum_owed } from "./StudentsListScreen";

let bridge: FakeBridge;

function enrollment(fields: Partial<ProfileEnrollment>): ProfileEnrollment {
  return {
    id: "e1", group_id: "g1", group_name: "المسائية", course_name: "إنجليزي", pricing_type: "fixed", status: "active",
    net_total: 270_000, paid: 0, remaining: 270_000, installments: [], monthly_fee: null, billing_day: null, ...fields,
  };
}

beforeEach(() => {
  bridge = install_fake_bridge({
    ...signed_in(),
    students_list: ({ owing }) =>
      owing
        ? [list_row({ id: "a", balance: 100_000 }), list_row({ id: "b", balance: 50_000 }), list_row({ id: "c", balance: -20_000 })]
        : [list_row({ id: "c", balance: -20_000 }), list_row({ id: "d", balance: 0 })],
    student_get: () => profile(),
  });
});

const sent = (cmd: string) => bridge.calls.filter((call) => call.cmd === cmd).map((call) => call.args);

describe("the students list", () => {
  it("shows balances by sign and, on the owing tab, the sum owed", async () => {
    const user = userEvent.setup();
    mount_page("#/students");
    await waitFor(() => expect(document.querySelectorAll("tbody tr")).toHaveLength(2));
    const cells = () => [...document.querySelectorAll("tbody td:last-child")].map((td) => [td.textContent, td.className]);
    expect(cells()).toEqual([
      ["20.000له", "zv-num amount amount--credit"],
      ["—", "zv-num amount muted"],
    ]);
    expect(screen.getByText("طالبان")).toBeTruthy();
    await user.click(screen.getByRole("tab", { name: "عليهم مستحقات" }));
    await waitFor(() => expect(document.querySelectorAll("tbody tr")).toHaveLength(3));
    expect(document.querySelector(".page__head p")!.textContent).toBe("3 طلاب · مجموع المستحق 150.000 د.ل");
    expect(sent("students_list")).toEqual([{ owing: false }, { owing: true }]);
  });

  it("adds up what is owed exactly, past the largest whole number a double holds", () => {
    const rows = [list_row({ balance: Number.MAX_SAFE_INTEGER }), list_row({ balance: 2 }), list_row({ balance: -5 })];
    expect(format_money(sum_owed(rows))).toBe("9,007,199,254,740.993");
  });

  it("draws only the rows in view of a long list, and tells assistive technology how many there are", async () => {
    bridge.answer({ students_list: () => Array.from({ length: 5_000 }, (_, n) => list_row({ id: `s${n}`, student_no: 5_000 - n })) });
    mount_page("#/students");
    await screen.findByText("5000 طالب");
    const drawn = document.querySelectorAll("tbody tr[data-clickable]");
    expect(drawn.length).toBeGreaterThan(10);
    expect(drawn.length).toBeLessThan(100);
    expect(document.querySelector("table")!.getAttribute("aria-rowcount")).toBe("5001");
  });
});

describe("the student profile", () => {
  it("tells what is owed now and the native figure of what falls due later", async () => {
    bridge.answer({
      student_get: () => profile({ balance: -5_000, credit: 5_000, due_later: 120_000, enrollments: [enrollment({ remaining: 50_000 })] }),
    });
    mount_page("#/students/s1");
    const block = (await screen.findByText("رصيد له")).parentElement!;
    expect(block.className).toBe("profile__balance is-credit");
    expect(block.textContent).toBe("رصيد له5.000د.لأقساط قادمة 120.000 د.ل");
  });

  it("reads today's due instalment as due today, and names a monthly one's month", async () => {
    const today = center_today();
    bridge.answer({
      student_get: () =>
        profile({
          enrollments: [
            enrollment({
              id: "e2", pricing_type: "monthly", monthly_fee: 80_000, billing_day: 5, course_name: "حاسوب",
              installments: [{ seq: 1, due_date: "2026-04-05", amount: 80_000, paid: 80_000, status: "paid" }],
            }),
            enrollment({
              installments: [
                { seq: 1, due_date: today, amount: 90_000, paid: 0, status: "due" },
                { seq: 2, due_date: "2999-01-01", amount: 90_000, paid: 0, status: "due" },
              ],
            }),
          ],
        }),
    });
    mount_page("#/students/s1");
    const monthly = await screen.findByRole("region", { name: "حاسوب" });
    expect(monthly.textContent).toContain("رسوم شهرية 80.000 د.ل · تُستحق يوم 5 من كل شهر");
    expect(within(monthly).getAllByRole("row")[1].querySelector("td")!.textContent).toBe("أبريل 2026");
    const fixed = screen.getByRole("region", { name: "إنجليزي" });
    expect([...fixed.querySelectorAll(".inst")].map((el) => el.textContent)).toEqual(["مستحق اليوم", "قادم"]);
    expect(within(fixed).getAllByRole("row")[1].querySelector("td")!.textContent).toBe("القسط 1");
  });

  it("offers the refund only to a holder of the key while there is credit", async () => {
    bridge.answer({
      student_get: () => profile({ credit: 1, balance: -1 }),
      auth_current: () => ({ ...MANAGER, role: "receptionist", permissions: ["students.view"] }),
    });
    mount_page("#/students/s1");
    await screen.findByRole("button", { name: "كشف حساب" });
    expect(screen.queryByRole("button", { name: "استرداد الرصيد" })).toBeNull();
    expect(screen.queryByRole("button", { name: "قبض دفعة" })).toBeNull();
  });
});

describe("the credit refund", () => {
  beforeEach(() => {
    bridge.answer({ student_get: () => profile({ student: student({ full_name: "منى سالم" }), balance: -30_000, credit: 30_000 }) });
  });

  async function open_refund(user: UserEvent) {
    mount_page("#/students/s1");
    await user.click(await screen.findByRole("button", { name: "استرداد الرصيد" }));
    return screen.findByRole("dialog", { name: "استرداد رصيد منى سالم" });
  }

  it("checks everything at once before sending anything", async () => {
    const user = userEvent.setup();
    const dialog = await open_refund(user);
    const amount = within(dialog).getByLabelText<HTMLInputElement>("المبلغ");
    expect(amount.value).toBe("30.000");
    await user.clear(amount);
    await user.type(amount, "31");
    await user.click(within(dialog).getByRole("button", { name: "تحويل" }));
    await user.type(within(dialog).getByLabelText("رقم الحوالة"), "  ");
    await user.type(within(dialog).getByLabelText("السبب"), " اب {Enter}");
    const errors = () => [...dialog.querySelectorAll(".zv-field__error")].map((e) => e.textContent);
    expect(errors()).toEqual(["رصيده 30.000 د.ل فقط.", "اكتب رقم الحوالة.", "اكتب السبب."]);
    await user.clear(amount);
    await user.click(within(dialog).getByRole("button", { name: "استرداد" }));
    expect(errors()[0]).toBe("اكتب المبلغ.");
    expect(sent("credit_refund")).toEqual([]);
  });

  it("always asks a manager, keeps a refusal on the approval dialog, and prints the reason as sent", async () => {
    const user = userEvent.setup();
    bridge.answer({
      credit_refund: ({ approval }) => {
        if (!approval) throw refusal("needs_approval", "هذه العملية تحتاج موافقة المدير.");
        if ((approval as { manager_password: string }).manager_password !== "right") throw refusal("approval_invalid", "بيانات المدير غير صحيحة.", "manager_password");
        return { serial: "R-A-000003", amount: 30_000, method: "cash", student_name: "منى سالم", issued_at: "2026-03-10T09:00:00.000Z" };
      },
    });
    const dialog = await open_refund(user);
    await user.type(within(dialog).getByLabelText("السبب"), "  انسحبت الطالبة  ");
    await user.click(within(dialog).getByRole("button", { name: "استرداد" }));
    const approval = await screen.findByRole("dialog", { name: "موافقة المدير" });
    expect(approval.querySelector(".approval__summary")!.textContent).toBe("ردّ 30.000 د.ل إلى منى سالم من الخزينة.");
    expect(screen.queryByRole("dialog", { name: "استرداد رصيد منى سالم" })).toBeNull();
    await user.type(within(approval).getByLabelText("اسم مستخدم المدير"), "admin");
    await user.type(within(approval).getByLabelText("كلمة مرور المدير"), "wrong");
    await user.type(within(approval).getByLabelText("السبب"), "موافقة{Enter}");
    await within(approval).findByText("بيانات المدير غير صحيحة.");
    await user.clear(within(approval).getByLabelText("كلمة مرور المدير"));
    await user.type(within(approval).getByLabelText("كلمة مرور المدير"), "right{Enter}");

    const voucher = await screen.findByRole("dialog", { name: "سند استرداد R-A-000003" });
    expect(voucher.querySelector(".doc__meta")!.textContent).toContain("السببانسحبت الطالبة");
    expect(voucher.querySelector(".doc__foot")!.textContent).toBe(`المُسلِّم: ${MANAGER.full_name}توقيع المستلم: ..................`);
    expect(sent("credit_refund").at(-1)!.input).toEqual({ student_id: "s1", amount: 30_000, method: "cash", reason: "انسحبت الطالبة" });
    expect(screen.getByText("رُدّ 30.000 د.ل للطالب بسند R-A-000003.")).toBeTruthy();
  });

  it("asks a signed-in manager for the approval before sending, though the program would take the refund without it", async () => {
    const user = userEvent.setup();
    // As the real program answers a manager: no needs_approval, a refund sent without approval goes through.
    bridge.answer({
      credit_refund: () => ({ serial: "R-A-000004", amount: 30_000, method: "cash", student_name: "منى سالم", issued_at: "2026-03-10T09:00:00.000Z" }),
    });
    const dialog = await open_refund(user);
    await user.type(within(dialog).getByLabelText("السبب"), "انسحبت الطالبة{Enter}");
    const approval = await screen.findByRole("dialog", { name: "موافقة المدير" });
    expect(sent("credit_refund")).toEqual([]);

    // Cancelling sends nothing and brings the form back as it was.
    await user.click(within(approval).getByRole("button", { name: "إلغاء" }));
    const again = await screen.findByRole("dialog", { name: "استرداد رصيد منى سالم" });
    expect(within(again).getByLabelText<HTMLInputElement>("السبب").value).toBe("انسحبت الطالبة");
    expect(sent("credit_refund")).toEqual([]);

    await user.click(within(again).getByRole("button", { name: "استرداد" }));
    const second = await screen.findByRole("dialog", { name: "موافقة المدير" });
    expect(within(second).getByLabelText<HTMLInputElement>("اسم مستخدم المدير").value).toBe("");
    await user.type(within(second).getByLabelText("اسم مستخدم المدير"), "admin");
    await user.type(within(second).getByLabelText("كلمة مرور المدير"), "secret");
    await user.type(within(second).getByLabelText("السبب"), "موافقة{Enter}");
    await screen.findByRole("dialog", { name: "سند استرداد R-A-000004" });
    expect(sent("credit_refund")).toEqual([
      {
        input: { student_id: "s1", amount: 30_000, method: "cash", reason: "انسحبت الطالبة" },
        approval: { manager_username: "admin", manager_password: "secret", reason: "موافقة" },
      },
    ]);
  });
});
