import { beforeEach, describe, expect, it, vi } from "vitest";
import { screen, waitFor, within } from "@testing-library/react";
import userEvent, { type UserEvent } from "@testing-library/user-event";
import { install_fake_bridge, refusal, type FakeBridge } from "../../test/fake_bridge";
import { mount_page } from "../../test/mount";
import { CENTER, list_row, MANAGER, preview, profile, receipt, signed_in, student } from "../../test/records";

let bridge: FakeBridge;
const OWING = profile({ student: student({ id: "s1", full_name: "منى سالم" }), balance: 450_000 });
const CHARGES = [
  { id: "c1", label: "إنجليزي — أ · القسط 1 من 3", due_date: "2026-02-01", remaining: 300_000, state: "overdue" as const },
  { id: "c2", label: "رسوم الكتاب", due_date: "2026-03-01", remaining: 150_000, state: "due" as const },
];

/** The native allocation rule over CHARGES, for the previews the dialog asks for. */
function allocate({ amount }: Record<string, unknown>) {
  let left = Number(amount);
  const allocations = [];
  for (const charge of CHARGES) {
    if (left <= 0) break;
    const part = Math.min(left, charge.remaining);
    allocations.push({ charge_id: charge.id, label: charge.label, amount: part });
    left -= part;
  }
  return preview({ student_balance: 450_000, open_charges: CHARGES, allocations, credit_added: left > 0 ? left : 0, balance_after: 450_000 - Number(amount) });
}

beforeEach(() => {
  bridge = install_fake_bridge({
    ...signed_in(),
    student_get: () => OWING,
    payment_preview: allocate,
    students_search: () => [list_row({ id: "s1", full_name: "منى سالم", balance: 450_000 })],
    receipt_get: ({ id }) => receipt({ id: String(id) }),
  });
});

const sent = (cmd: string) => bridge.calls.filter((call) => call.cmd === cmd).map((call) => call.args);

async function open_payment(user: UserEvent) {
  mount_page("#/students/s1");
  await user.click(await screen.findByRole("button", { name: "قبض دفعة" }));
  return screen.findByRole("dialog", { name: "قبض دفعة" });
}

describe("the take-payment dialog", () => {
  it("starts at what is owed, allocates oldest first and marks paid, partial and untouched rows", async () => {
    const user = userEvent.setup();
    const dialog = await open_payment(user);
    const amount = within(dialog).getByLabelText<HTMLInputElement>("المبلغ المدفوع");
    await waitFor(() => expect(amount.value).toBe("450.000"));
    expect(within(dialog).getByRole("button", { name: "كل المستحق 450.000" })).toBeTruthy();
    expect(within(dialog).getByRole("button", { name: "القسط 1 من 3 300.000" })).toBeTruthy();

    await user.clear(amount);
    await user.type(amount, "350");
    await waitFor(() => expect(dialog.querySelectorAll(".alloc li[data-hit]")).toHaveLength(2));
    const marks = [...dialog.querySelectorAll(".alloc li")].map((row) => row.querySelector(".zv-frieze__d")!.className);
    expect(marks).toEqual(["zv-frieze__d zv-frieze__d--paid", "zv-frieze__d zv-frieze__d--partial"]);
    expect(dialog.querySelector(".alloc li")!.textContent).toContain("· متأخر");

    await user.clear(amount);
    await user.type(amount, "500");
    await waitFor(() => expect(within(dialog).getByText("يُضاف رصيداً للطالب")).toBeTruthy());
    expect(dialog.querySelector(".pay__sum dd.zv-sum__total")!.textContent).toBe("0.000 د.ل");
  });

  it("sends a transfer reference exactly as typed, and saving opens the receipt", async () => {
    const user = userEvent.setup();
    bridge.answer({ payment_commit: ({ input }) => receipt({ id: "r9", serial: "A-000009", amount: (input as { amount: number }).amount }) });
    const dialog = await open_payment(user);
    await user.click(within(dialog).getByRole("button", { name: "تحويل مصرفي" }));
    const save = within(dialog).getByRole<HTMLButtonElement>("button", { name: "حفظ وطباعة الإيصال" });
    await user.type(within(dialog).getByLabelText("رقم الحوالة أو مرجعها"), "   ");
    expect(save.disabled).toBe(true);
    await user.type(within(dialog).getByLabelText("رقم الحوالة أو مرجعها"), "4821 ");
    await user.click(save);
    expect(await screen.findByRole("dialog", { name: "إيصال A-000007" })).toBeTruthy();
    expect(sent("payment_commit")).toEqual([{ input: { student_id: "s1", amount: 450_000, method: "transfer", transfer_ref: "   4821 " } }]);
    expect(screen.queryByRole("dialog", { name: "قبض دفعة" })).toBeNull();
    expect(screen.getByText("تم قبض 450.000 د.ل — إيصال A-000009")).toBeTruthy();
  });

  it("shows a refusal under its field, or on the dialog's line when it names none", async () => {
    const user = userEvent.setup();
    let answer = refusal("validation", "اكتب مبلغاً أكبر من صفر.", "amount");
    bridge.answer({
      payment_commit: () => {
        throw answer;
      },
    });
    const dialog = await open_payment(user);
    const save = within(dialog).getByRole("button", { name: "حفظ وطباعة الإيصال" });
    await user.click(save);
    const amount_field = within(dialog).getByLabelText("المبلغ المدفوع").closest(".zv-field")!;
    await waitFor(() => expect(within(amount_field as HTMLElement).getByRole("alert").textContent).toBe("اكتب مبلغاً أكبر من صفر."));
    answer = refusal("validation", "لا توجد خزينة مفعّلة.");
    await user.click(save);
    await waitFor(() => expect(dialog.querySelector("p.zv-field__error")!.textContent).toBe("لا توجد خزينة مفعّلة."));
    expect(within(amount_field as HTMLElement).queryByRole("alert")).toBeNull();
  });

  it("asks who pays when opened without a student, and the picked student's balance fills the amount", async () => {
    const user = userEvent.setup();
    mount_page("#/");
    await user.click(await screen.findByRole("button", { name: /قبض دفعة/ }));
    const dialog = await screen.findByRole("dialog", { name: "قبض دفعة" });
    expect(within(dialog).getByText("من الطالب الذي يدفع؟")).toBeTruthy();
    await user.type(within(dialog).getByRole("searchbox"), "منى");
    const row = await within(dialog).findByRole("option");
    expect(within(row).queryByRole("button", { name: "قبض" })).toBeNull();
    await user.keyboard("{Enter}");
    const amount = await within(dialog).findByLabelText<HTMLInputElement>("المبلغ المدفوع");
    await waitFor(() => expect(amount.value).toBe("450.000"));
    await user.click(within(dialog).getByRole("button", { name: "تغيير" }));
    expect(within(dialog).getByRole("searchbox")).toBeTruthy();
  });
});

describe("the new-student dialog", () => {
  async function open_form(user: UserEvent) {
    mount_page("#/students");
    await user.click(await screen.findByRole("button", { name: "طالب جديد" }));
    return screen.findByRole("dialog", { name: "طالب جديد" });
  }

  it("checks for duplicates only when the name or the phone can match, and shows what came back", async () => {
    const user = userEvent.setup();
    bridge.answer({
      student_check_duplicates: () => [{ student: { id: "s9", full_name: "سالم علي", phone: "+218912345678", student_no: 1009 }, reason: "same_phone" }],
    });
    const dialog = await open_form(user);
    await user.type(within(dialog).getByLabelText("الاسم الكامل"), "سل");
    await user.type(within(dialog).getByLabelText("رقم الهاتف"), "0912");
    await user.tab();
    expect(sent("student_check_duplicates")).toEqual([]);
    await user.type(within(dialog).getByLabelText("رقم الهاتف"), "345678");
    expect(within(dialog).getByText("091 234 5678")).toBeTruthy();
    await user.tab();
    expect(sent("student_check_duplicates")).toEqual([{ fullName: "سل", phone: "0912345678" }]);
    const warning = await within(dialog).findByRole("status");
    expect(warning.textContent).toContain("سالم علي · رقم 1009 · 091 234 5678 (نفس رقم الهاتف)");
  });

  it("checks the form before sending, then sends it untrimmed, once, and opens the new profile", async () => {
    const user = userEvent.setup();
    let answer: () => unknown = () => ({ student: student({ id: "s5", full_name: "  منى علي", student_no: 1005 }), duplicate_warnings: [] });
    bridge.answer({ student_create: () => answer() });
    const dialog = await open_form(user);
    const phone = within(dialog).getByLabelText("رقم الهاتف");
    await user.type(phone, "   ");
    await user.click(within(dialog).getByRole("button", { name: /معلومات إضافية/ }));
    await user.type(within(dialog).getByLabelText(/هاتف ولي الأمر/), "12");
    await user.click(within(dialog).getByRole("button", { name: "حفظ الطالب" }));
    const errors = () => [...dialog.querySelectorAll(".zv-field__error")].map((e) => e.textContent);
    expect(errors()).toEqual(["اكتب الاسم الكامل (ثلاثة أحرف على الأقل).", "رقم غير صحيح. اكتب رقماً ليبياً مثل 0912345678.", "رقم ولي الأمر غير صحيح."]);
    expect(sent("student_create")).toEqual([]);

    answer = () => {
      throw refusal("validation", "رقم الهاتف الإضافي غير صحيح.", "phone");
    };
    await user.clear(within(dialog).getByLabelText(/هاتف ولي الأمر/));
    await user.type(within(dialog).getByLabelText("الاسم الكامل"), "  منى علي");
    await user.clear(phone);
    await user.type(phone, "0921234567");
    await user.click(within(dialog).getByRole("button", { name: "حفظ الطالب" }));
    await waitFor(() => expect(errors()).toEqual(["رقم الهاتف الإضافي غير صحيح."]));

    answer = () => ({ student: student({ id: "s5", full_name: "  منى علي", student_no: 1005 }), duplicate_warnings: [] });
    await user.type(within(dialog).getByLabelText("الاسم الكامل"), "{Enter}{Enter}");
    await waitFor(() => expect(window.location.hash).toBe("#/students/s5"));
    expect(sent("student_create")).toHaveLength(2);
    expect(sent("student_create")[1]).toEqual({ input: { full_name: "  منى علي", phone: "0921234567", guardian_phone: "" } });
    expect(screen.getByText("تم تسجيل   منى علي برقم 1005.", { normalizer: (text) => text })).toBeTruthy();
  });
});

describe("the receipt dialog", () => {
  async function open_receipt(user: UserEvent, name = "إيصال A-000007") {
    mount_page("#/students/s1");
    await screen.findByRole("heading", { level: 1, name: "منى سالم" });
    await user.click(screen.getByRole("tab", { name: /الإيصالات/ }));
    await user.click(document.querySelector<HTMLElement>(".stubgrid .zv-stub")!);
    return screen.findByRole("dialog", { name });
  }

  beforeEach(() => {
    bridge.answer({ student_get: () => ({ ...OWING, receipts: [receipt()] }) });
  });

  it("starts on the centre's paper and marks every print after the first as a copy", async () => {
    const user = userEvent.setup();
    bridge.answer({ center_get: () => ({ ...CENTER, printers: { receipt_paper: "a4" } }) });
    const print = vi.spyOn(window, "print").mockImplementation(() => undefined);
    const dialog = await open_receipt(user);
    const doc = await within(dialog).findByRole("article", { name: "إيصال A-000007" });
    expect(doc.className).toBe("doc doc--a4");
    expect(doc.querySelector(".doc__copy")).toBeNull();
    await user.click(within(dialog).getByRole("button", { name: "طباعة" }));
    expect(print).toHaveBeenCalledTimes(1);
    expect(doc.querySelector(".doc__copy")!.textContent).toBe("نسخة");
    await user.click(within(dialog).getByRole("button", { name: "طباعة نسخة" }));
    expect(print).toHaveBeenCalledTimes(2);
    await user.click(within(dialog).getByRole("button", { name: "حراري 58 مم" }));
    expect(dialog.querySelector("article.doc")!.className).toBe("doc doc--58mm");
    print.mockRestore();
  });

  it("voids a manager's receipt at once, with no approval dialog", async () => {
    const user = userEvent.setup();
    bridge.answer({ receipt_void: ({ approval }) => receipt({ status: approval === null ? "void" : "valid" }) });
    const dialog = await open_receipt(user);
    await user.click(within(dialog).getByRole("button", { name: "إلغاء الإيصال" }));
    await screen.findByText("أُلغي الإيصال A-000007. يبقى رقمه محفوظاً في السجل.");
    expect(screen.queryByRole("dialog", { name: "موافقة المدير" })).toBeNull();
    expect(sent("receipt_void")).toEqual([{ id: "r1", approval: null }]);
  });

  it("voids a clerk's receipt through the approval dialog, a wrong password staying on it", async () => {
    const user = userEvent.setup();
    let voided = false;
    bridge.answer({
      receipt_get: ({ id }) => receipt({ id: String(id), status: voided ? "void" : "valid" }),
      receipt_void: ({ approval }) => {
        if (!approval) throw refusal("needs_approval", "هذه العملية تحتاج موافقة المدير.");
        if ((approval as { manager_password: string }).manager_password !== "right") {
          throw refusal("approval_invalid", "بيانات المدير غير صحيحة.", "manager_password");
        }
        voided = true;
        return receipt({ status: "void" });
      },
    });
    bridge.answer({ auth_current: () => ({ ...MANAGER, role: "accountant", permissions: ["students.view", "receipts.void"] }) });
    const dialog = await open_receipt(user);
    await user.click(within(dialog).getByRole("button", { name: "إلغاء الإيصال" }));
    const approval = await screen.findByRole("dialog", { name: "موافقة المدير" });
    expect(approval.textContent).toContain("إلغاء الإيصال A-000007 للطالب أحمد علي الترهوني.");
    await user.type(within(approval).getByLabelText("اسم مستخدم المدير"), "admin");
    await user.type(within(approval).getByLabelText("كلمة مرور المدير"), "wrong");
    await user.type(within(approval).getByLabelText("السبب"), "خطأ في المبلغ{Enter}");
    await within(approval).findByText("بيانات المدير غير صحيحة.");
    await user.clear(within(approval).getByLabelText("كلمة مرور المدير"));
    await user.type(within(approval).getByLabelText("كلمة مرور المدير"), "right{Enter}");
    await screen.findByText("أُلغي الإيصال A-000007. يبقى رقمه محفوظاً في السجل.");
    await waitFor(() => expect(within(dialog).getByText("هذا الإيصال ملغى.")).toBeTruthy());
    expect(dialog.querySelector(".doc__void")!.textContent).toBe("ملغى");
    expect(within(dialog).queryByRole("button", { name: "إلغاء الإيصال" })).toBeNull();
    expect(sent("receipt_void")).toHaveLength(3);
  });

  it("tells a refusal without approval in a toast, the dialog staying as it was", async () => {
    const user = userEvent.setup();
    bridge.answer({
      receipt_void: () => {
        throw refusal("forbidden", "ليست لديك صلاحية إلغاء الإيصالات.");
      },
    });
    const dialog = await open_receipt(user);
    await user.click(within(dialog).getByRole("button", { name: "إلغاء الإيصال" }));
    await screen.findByText("ليست لديك صلاحية إلغاء الإيصالات.");
    expect(screen.queryByRole("dialog", { name: "موافقة المدير" })).toBeNull();
    expect(within(dialog).getByRole("button", { name: "إلغاء الإيصال" })).toBeTruthy();
  });
});
