import { beforeEach, describe, expect, it } from "vitest";
import { screen, waitFor, within } from "@testing-library/react";
import userEvent from "@testing-library/user-event";
import { install_fake_bridge, refusal, type FakeBridge } from "../../test/fake_bridge";
import { mount_page } from "../../test/mount";
import { MANAGER, receipt, signed_in } from "../../test/records";
import { month_start_local, today_local } from "../../lib/format";
import type { CashDay, ExpenseView, MoneyAccountView, PermissionKey } from "../../lib/types";
import { masked_digits } from "./AccountsTab";

let bridge: FakeBridge;
const user = userEvent.setup();
const sent = (cmd: string) => bridge.calls.filter((call) => call.cmd === cmd).map((call) => call.args);
const toasts = () => screen.getByRole("status").textContent ?? "";
const staff = (...permissions: PermissionKey[]) => ({ ...MANAGER, id: "u2", role: "accountant" as const, permissions });

function account(fields: Partial<MoneyAccountView>): MoneyAccountView {
  return { id: "a1", kind: "cash", name: "الخزينة الرئيسية", bank_name: null, account_no_masked: null, active: true, balance: 500_000, opening_set: true, ...fields };
}

function expense(fields: Partial<ExpenseView>): ExpenseView {
  return {
    id: "e1", date: "2026-03-09", category_id: "k1", category: "كهرباء", paid_to: "الشركة العامة للكهرباء", note: null, amount: 120_000,
    method: "cash", money_account_name: "الخزينة الرئيسية", transfer_ref: null, serial: "E-A-000001", status: "valid", reversed_reason: null,
    created_by: "سالم الورفلي", ...fields,
  };
}

function cash_day(fields: Partial<CashDay> = {}): CashDay {
  return {
    date: today_local(), money_account_id: "a1", opening: 200_000, cash_in: 150_000, cash_out: 50_000, expected: 300_000,
    lines: [
      { kind: "receipts", label: "مقبوضات الطلاب (إيصالان)", amount: 150_000 },
      { kind: "expenses", label: "المصروفات (1 مصروف)", amount: -50_000 },
    ],
    locked: false, closed: null, stale: false, ...fields,
  };
}

const CATEGORIES = [{ id: "k1", name: "كهرباء", account_code: 5210, active: true, builtin: true }, { id: "k2", name: "قديم", account_code: 5250, active: false, builtin: false }];

beforeEach(() => {
  bridge = install_fake_bridge({
    ...signed_in(),
    receipts_list: () => [],
    expenses_list: () => [],
    expense_categories_list: () => CATEGORIES,
    money_accounts_list: () => [account({})],
    transfers_list: () => [],
    cash_close_preview: () => cash_day(),
    period_lock_get: () => ({ through_date: null, reopened: [] }),
  });
});

const tabs = () => screen.queryAllByRole("tab").map((tab) => tab.textContent);

describe("the finance screen", () => {
  it.each<[string, PermissionKey[] | null, string[], string]>([
    ["a manager sees the four tabs, receipts first", null, ["الإيصالات", "المصروفات", "الخزينة والمصارف", "إقفال الخزينة"], "الإيصالات"],
    ["a user holding only the cash close sees that tab open", ["cash.close"], ["إقفال الخزينة"], "إقفال الخزينة"],
    ["a user recording expenses without seeing them still has the tab", ["expenses.create", "receipts.view"], ["الإيصالات", "المصروفات"], "الإيصالات"],
  ])("%s", async (_, permissions, expected, first) => {
    bridge.answer(signed_in(permissions ? staff(...permissions) : MANAGER));
    mount_page("#/finance");
    await waitFor(() => expect(tabs()).toEqual(expected));
    expect(screen.getByRole("tab", { selected: true }).textContent).toBe(first);
  });

  it("shows only its header to a user holding none of the tabs' keys", async () => {
    bridge.answer(signed_in(staff("students.view")));
    mount_page("#/finance");
    await screen.findByRole("heading", { name: "المالية" });
    await screen.findByText("محاسب"); // the rail's role line: the session has arrived
    expect(tabs()).toEqual([]);
  });

  it("totals one day's valid receipts by method and lists the void one stamped", async () => {
    bridge.answer({
      receipts_list: () => [
        receipt({ id: "r1", amount: 50_000, method: "cash" }),
        receipt({ id: "r2", amount: 20_500, method: "transfer", serial: "A-000008" }),
        receipt({ id: "r3", amount: 10_000, method: "cash", status: "void", serial: "A-000009" }),
      ],
    });
    mount_page("#/finance");
    await waitFor(() => expect(document.querySelectorAll(".zv-stub")).toHaveLength(3));
    expect([...document.querySelectorAll(".fin__totals dd")].map((figure) => figure.textContent)).toEqual(["50.000", "20.500", "70.500 د.ل"]);
    expect(document.querySelectorAll(".zv-stub--void")).toHaveLength(1);
    expect(sent("receipts_list")[0]).toEqual({ date: today_local(), studentId: null });
  });
});

async function open_expenses() {
  mount_page("#/finance");
  await user.click(await screen.findByRole("tab", { name: "المصروفات" }));
}

describe("the expenses tab", () => {
  it("lists the period from the month's first day, counts valid expenses only and greys a reversed one", async () => {
    bridge.answer({ expenses_list: () => [expense({}), expense({ id: "e2", serial: "E-A-000002", status: "reversed", amount: 80_000 })] });
    await open_expenses();
    await screen.findByText("E-A-000002");
    expect(sent("expenses_list")[0]).toEqual({ from: month_start_local(), to: today_local() });
    expect(document.querySelector(".fin__totals dd")!.textContent).toBe("120.000 د.ل");
    const reversed = screen.getByText("E-A-000002").closest("tr")!;
    expect(reversed.className).toBe("is-reversed");
    expect(within(reversed).getByText("معكوس")).toBeTruthy();
    expect(within(reversed).queryByRole("button", { name: "عكس المصروف E-A-000002" })).toBeNull();
    expect(within(reversed).getByRole("button", { name: "طباعة السند E-A-000002" })).toBeTruthy();
  });

  it("refuses an untouched form at once, and a transfer with no reference and no bank account", async () => {
    await open_expenses();
    await user.click((await screen.findAllByRole("button", { name: "تسجيل مصروف" }))[0]);
    const dialog = await screen.findByRole("dialog", { name: "تسجيل مصروف" });
    await user.click(within(dialog).getByRole("button", { name: "حفظ وإصدار السند" }));
    expect(within(dialog).getAllByRole("alert").map((alert) => alert.textContent)).toEqual(["اختر البند.", "اكتب المبلغ."]);
    await user.selectOptions(within(dialog).getByLabelText("البند"), "k1");
    await user.type(within(dialog).getByLabelText("المبلغ"), "12");
    await user.click(within(dialog).getByRole("button", { name: "المصرف (تحويل)" }));
    await user.click(within(dialog).getByRole("button", { name: "حفظ وإصدار السند" }));
    expect(within(dialog).getAllByRole("alert").map((alert) => alert.textContent)).toEqual([
      "أضف حساباً مصرفياً أولاً من تبويب «الخزينة والمصارف».", "اكتب رقم الحوالة.",
    ]);
    expect(sent("expense_create")).toEqual([]);
  });

  it("records an expense from the only cash box, adding its category on the spot, and opens its voucher", async () => {
    const categories = [...CATEGORIES];
    bridge.answer({
      expense_categories_list: () => categories,
      expense_category_save: ({ input }) => {
        categories.push({ id: "k9", name: (input as { name: string }).name, account_code: 5251, active: true, builtin: false });
        return categories[categories.length - 1];
      },
      expense_create: ({ input }) => expense({ ...(input as object), serial: "E-A-000007", category: "مياه شرب" }),
    });
    await open_expenses();
    await user.click((await screen.findAllByRole("button", { name: "تسجيل مصروف" }))[0]);
    const dialog = await screen.findByRole("dialog", { name: "تسجيل مصروف" });
    // Inactive categories are not offered.
    expect(within(within(dialog).getByLabelText("البند")).getAllByRole("option").map((o) => o.textContent)).toEqual(["اختر…", "كهرباء", "+ بند جديد…"]);
    await user.selectOptions(within(dialog).getByLabelText("البند"), "+ بند جديد…");
    const name = within(dialog).getByPlaceholderText("اسم البند، مثل «مياه شرب»");
    await user.type(name, "م");
    expect(within(dialog).getByRole<HTMLButtonElement>("button", { name: "إضافة" }).disabled).toBe(true);
    await user.type(name, "ياه شرب ");
    await user.click(within(dialog).getByRole("button", { name: "إضافة" }));
    await waitFor(() => expect(within(dialog).getByLabelText<HTMLSelectElement>("البند").value).toBe("k9"));
    await user.type(within(dialog).getByLabelText("المبلغ"), "35.5");
    await user.type(within(dialog).getByLabelText(/^ملاحظة/), "  فاتورة  {Enter}");
    await waitFor(() => expect(sent("expense_create")).toHaveLength(1));
    expect(sent("expense_category_save")).toEqual([{ input: { name: "مياه شرب" } }]);
    expect(sent("expense_create")[0]).toEqual({
      input: { category_id: "k9", amount: 35_500, method: "cash", date: today_local(), money_account_id: "a1", note: "فاتورة" },
    });
    await waitFor(() => expect(toasts()).toContain("سُجّل المصروف بسند E-A-000007."));
    const voucher = await screen.findByRole("dialog", { name: "سند مصروف E-A-000007" });
    expect(within(voucher).getByRole("article").className).toBe("doc doc--80mm");
  });

  it("reverses with a manager's approval, shows a refusal inside the dialog, and toasts a refusal before any approval", async () => {
    let approvals = 0;
    bridge.answer({
      expenses_list: () => [expense({}), expense({ id: "e2", serial: "E-A-000002" })],
      expense_reverse: ({ id, approval }) => {
        if (id === "e2") throw refusal("validation", "هذا المصروف معكوس من قبل.");
        if (!approval) throw refusal("needs_approval", "هذه العملية تحتاج موافقة المدير.");
        if (approvals++ === 0) throw refusal("approval_invalid", "اسم المستخدم أو كلمة المرور غير صحيحة.", "manager_password");
        return expense({ status: "reversed" });
      },
    });
    await open_expenses();
    await user.click(await screen.findByRole("button", { name: "عكس المصروف E-A-000002" }));
    await waitFor(() => expect(toasts()).toContain("هذا المصروف معكوس من قبل."));
    expect(screen.queryByRole("dialog")).toBeNull();

    await user.click(screen.getByRole("button", { name: "عكس المصروف E-A-000001" }));
    const dialog = await screen.findByRole("dialog", { name: "موافقة المدير" });
    expect(dialog.querySelector(".approval__summary")!.textContent).toBe(
      "عكس المصروف E-A-000001 (كهرباء، 120.000 د.ل). يبقى السند ظاهراً ومعلَّماً «معكوس»، ويُعاد المبلغ إلى الخزينة الرئيسية.",
    );
    await user.type(within(dialog).getByLabelText("اسم مستخدم المدير"), "salem");
    await user.type(within(dialog).getByLabelText("كلمة مرور المدير"), "wrong");
    await user.type(within(dialog).getByLabelText("السبب"), "خطأ في المبلغ");
    await user.click(within(dialog).getByRole("button", { name: "موافقة وحفظ" }));
    expect((await within(dialog).findByRole("alert")).textContent).toBe("اسم المستخدم أو كلمة المرور غير صحيحة.");
    await user.click(within(dialog).getByRole("button", { name: "موافقة وحفظ" }));
    await waitFor(() => expect(toasts()).toContain("عُكس المصروف E-A-000001. يبقى السند ظاهراً ومعلَّماً «معكوس»."));
    expect(screen.queryByRole("dialog")).toBeNull();
    expect(sent("expense_reverse").map((args) => [args.id, args.approval === null])).toEqual([["e2", true], ["e1", true], ["e1", false], ["e1", false]]);
  });
});

describe("the accounts tab", () => {
  const ACCOUNTS = [
    account({}),
    account({ id: "b1", kind: "bank", name: "مصرف الجمهورية", bank_name: "الجمهورية", account_no_masked: "•••• 9012", balance: 2_000_000 }),
    account({ id: "b2", kind: "bank", name: "مصرف قديم", active: false, balance: 70_000, opening_set: false }),
  ];

  async function open_accounts() {
    bridge.answer({ money_accounts_list: () => ACCOUNTS });
    mount_page("#/finance");
    await user.click(await screen.findByRole("tab", { name: "الخزينة والمصارف" }));
    await screen.findByText("مصرف قديم");
  }

  it("totals the in-use accounts only and fades a stopped one", async () => {
    await open_accounts();
    expect([...document.querySelectorAll(".fin__totals dd")].map((figure) => figure.textContent)).toEqual(["500.000", "2,000.000", "2,500.000 د.ل"]);
    expect(screen.getByText("مصرف قديم").closest(".acct")!.className).toBe("acct acct--off");
    expect([...document.querySelectorAll(".acct__head small")].map((line) => line.textContent)).toEqual(["نقدية", "الجمهورية · •••• 9012", "حساب مصرفي"]);
  });

  it("opens a transfer from the cash box to the bank and stops one above the box's balance on the screen", async () => {
    await open_accounts();
    await user.click(screen.getByRole("button", { name: "تحويل بين الحسابات" }));
    const dialog = await screen.findByRole("dialog", { name: "تحويل بين الحسابات" });
    expect([within(dialog).getByLabelText<HTMLSelectElement>("من").value, within(dialog).getByLabelText<HTMLSelectElement>("إلى").value]).toEqual(["a1", "b1"]);
    // A stopped account is offered on neither side.
    expect(within(within(dialog).getByLabelText("إلى")).getAllByRole("option")).toHaveLength(2);
    await user.type(within(dialog).getByLabelText("المبلغ"), "600");
    await user.click(within(dialog).getByRole("button", { name: "تسجيل التحويل" }));
    expect(within(dialog).getByRole("alert").textContent).toBe("في الخزينة الرئيسية 500.000 د.ل فقط.");
    expect(sent("transfer_create")).toEqual([]);
  });

  it("keeps only the last eight digits, points, stars and spaces of an account number", () => {
    expect(masked_digits("1234-5678 9012")).toBe("678 9012");
    expect(masked_digits("••••٤٥21")).toBe("••••21");
  });

  it("shows a refused opening balance as a toast and the stored-before refusal under the amount", async () => {
    await open_accounts();
    bridge.answer({ opening_balance_set: () => { throw refusal("forbidden", "ليست لديك صلاحية: إدخال رصيد البداية."); } });
    await user.click(screen.getByRole("button", { name: "رصيد البداية" }));
    const dialog = await screen.findByRole("dialog", { name: "رصيد البداية — مصرف قديم" });
    expect(within(dialog).getByRole<HTMLButtonElement>("button", { name: "تسجيل" }).disabled).toBe(true);
    await user.type(within(dialog).getByLabelText("المبلغ"), "0");
    await user.click(within(dialog).getByRole("button", { name: "تسجيل" }));
    await waitFor(() => expect(toasts()).toContain("ليست لديك صلاحية: إدخال رصيد البداية."));
    bridge.answer({ opening_balance_set: () => { throw refusal("validation", "رصيد البداية مُدخل من قبل.", "amount"); } });
    await user.click(within(dialog).getByRole("button", { name: "تسجيل" }));
    expect((await within(dialog).findByRole("alert")).textContent).toBe("رصيد البداية مُدخل من قبل.");
    expect(sent("opening_balance_set")[0]).toEqual({ input: { money_account_id: "b2", amount: 0, date: today_local() } });
  });
});

describe("the cash close", () => {
  async function open_close() {
    mount_page("#/finance");
    await user.click(await screen.findByRole("tab", { name: "إقفال الخزينة" }));
    return screen.findByText("عدّ النقدية الموجودة فعلاً");
  }

  it("shows the movement signed, holds the close until a shortage has a note, and puts the refusal under the note", async () => {
    bridge.answer({ cash_close_commit: () => { throw refusal("validation", "يوجد فرق؛ اكتب ملاحظة توضّح السبب.", "note"); } });
    await open_close();
    expect([...document.querySelectorAll(".close .zv-sum dd")].map((figure) => figure.textContent)).toEqual(["200.000", "+150.000", "\u221250.000", "300.000 د.ل"]);
    const close = screen.getByRole<HTMLButtonElement>("button", { name: "إقفال خزينة اليوم" });
    expect(close.disabled).toBe(true);
    await user.type(screen.getByLabelText("المبلغ المعدود"), "250");
    expect(screen.getByText("عجز 50.000 د.ل").className).toBe("close__diff is-short");
    expect(close.disabled).toBe(true);
    await user.type(screen.getByLabelText("سبب الفرق"), "نق");
    await user.click(close);
    expect((await screen.findByRole("alert")).textContent).toBe("يوجد فرق؛ اكتب ملاحظة توضّح السبب.");
    expect(sent("cash_close_commit")).toEqual([{ date: today_local(), counted: 250_000, note: "نق", money_account_id: "a1" }]);
    await user.clear(screen.getByLabelText("المبلغ المعدود"));
    await user.type(screen.getByLabelText("المبلغ المعدود"), "300");
    expect(screen.getByText("مطابق تماماً.").className).toBe("close__diff is-ok");
  });

  it("reopens through the approval dialog for a holder of the key, and shows a refusal under the view otherwise", async () => {
    bridge.answer({
      cash_close_preview: () => cash_day({ locked: true, closed: { expected: 280_000, counted: 250_000, difference: -30_000, by: "سالم", note: "نقص", at: "2026-03-09T18:00:00.000Z" }, stale: true }),
      period_reopen: ({ approval }) => {
        if (!approval) throw refusal("needs_approval", "هذه العملية تحتاج موافقة المدير.");
        return { through_date: today_local(), reopened: [] };
      },
    });
    await open_close().catch(() => undefined);
    await screen.findByText("هذا اليوم مُقفل");
    expect(screen.getByText(/^تغيّر المتوقع بعد تصحيح يوم سابق: كان 280.000 وصار 300.000 د.ل/)).toBeTruthy();
    expect(screen.getByText("عجز 30.000").className).toBe("amount--owe");
    await user.click(screen.getByRole("button", { name: "إعادة فتح اليوم للتصحيح" }));
    const dialog = await screen.findByRole("dialog", { name: "موافقة المدير" });
    await user.type(within(dialog).getByLabelText("اسم مستخدم المدير"), "salem");
    await user.type(within(dialog).getByLabelText("كلمة مرور المدير"), "Noor-Centre-26");
    await user.type(within(dialog).getByLabelText("السبب"), "تصحيح إيصال");
    await user.click(within(dialog).getByRole("button", { name: "موافقة وحفظ" }));
    await waitFor(() => expect(toasts()).toContain("للتصحيح. سيُقفل مجدداً عند إقفاله."));

    bridge.answer({ period_reopen: () => { throw refusal("forbidden", "ليست لديك صلاحية: إعادة فتح يوم مقفل."); } });
    await user.click(screen.getByRole("button", { name: "إعادة فتح اليوم للتصحيح" }));
    expect((await screen.findByRole("alert")).textContent).toBe("ليست لديك صلاحية: إعادة فتح يوم مقفل.");
    expect(screen.queryByRole("dialog")).toBeNull();
  });
});
