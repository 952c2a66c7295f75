// Instructors and staff and their pay, as a manager works them on a fresh centre: add an instructor
// paid per session and a staff member on a salary, let a group's held sessions earn through the
// accrual, read what is owed in the list and the statement, record a bonus and a deduction, pay out
// part of the balance and print the voucher and a copy (both captured as PDF and read back).
// Pictures of every screen and dialog at the window's two sizes.
import { afterAll, beforeAll, describe, expect, it } from "vitest";
import type { Page } from "playwright-core";
import { dialog, print_to_pdf, shoot_both } from "./support/pages";
import { bridgeResult, eventually, openPage, setUpCenter, withZuvo } from "./support/zuvo";

interface Id {
  id: string;
}
interface Balance {
  instructor_id: string;
  earned: number;
  owed: number;
}

/** The centre's date n days from today (UTC plus two hours), YYYY-MM-DD. */
const center_day = (days = 0) => new Date(Date.now() + 7_200_000 + days * 86_400_000).toISOString().slice(0, 10);
/** A PDF's text without blanks and direction marks: a rotated stamp comes out one letter a line. */
const squeezed = (text: string) => text.replace(/[\s\u200e\u200f\u202a-\u202e]/g, "");
/** Dirhams as the page writes them. */
const money = (dirhams: number) => `${Math.trunc(dirhams / 1000).toLocaleString("en-US")}.${String(Math.abs(dirhams) % 1000).padStart(3, "0")}`;

describe("instructors, staff and their pay", () => {
  const zuvo = withZuvo();
  let page: Page;
  let problems: string[];
  let instructor_id = "";
  const toast = () => page.locator(".zv-toast").last().textContent();
  const title = () => page.locator("main#main h1").textContent();
  const balance_of = async (id: string) => ((await bridgeResult(zuvo.server, "instructor_balances")) as Balance[]).find((row) => row.instructor_id === id)!;

  beforeAll(async () => {
    const server = zuvo.server;
    await setUpCenter(server, { name: "مركز النور للتدريب", city: "طرابلس", phones: ["+218912000111"], accent_primary: "#1f4fa3" });
    await bridgeResult(server, "opening_balance_set", { input: { money_account_id: "cash-main", amount: 5_000_000, date: center_day(-30) } });
    ({ page, problems } = await openPage(zuvo.browser, server, "/#/instructors"));
  });

  afterAll(() => {
    expect(problems).toEqual([]);
  });

  it("adds an instructor paid per session and a staff member on a salary", async () => {
    await eventually(() => page.getByText("لا يوجد مدرّبون أو موظفون بعد").isVisible()).toBe(true);
    await shoot_both(page, "people-empty");

    await page.locator(".page__actions").getByRole("button", { name: "مدرّب جديد" }).click();
    const person = dialog(page, "مدرّب جديد");
    await person.getByLabel("الهاتف").fill("091-222-3344");
    expect(await person.locator(".zv-field", { hasText: "الهاتف" }).locator(".zv-field__hint").innerText()).toBe("091 222 3344");
    await person.getByRole("button", { name: "حفظ" }).click();
    expect(await person.getByRole("alert").allInnerTexts()).toEqual(["اكتب الاسم الكامل."]);
    await person.getByLabel("الاسم الكامل").fill("خالد المصراتي");
    await person.getByLabel("التخصص").fill("لغة إنجليزية");
    await person.getByLabel("طريقة الأجر").selectOption("per_session");
    await person.getByLabel("أجر الحصة").fill("25");
    await shoot_both(page, "person-new-instructor");
    await person.getByLabel("أجر الحصة").press("Enter");
    await eventually(() => toast()).toBe("حُفظت بيانات خالد المصراتي.");

    await page.locator(".page__actions").getByRole("button", { name: "موظف جديد" }).click();
    const staff = dialog(page, "موظف جديد");
    expect(await staff.getByRole("checkbox").isChecked()).toBe(true);
    expect(await staff.getByRole("checkbox").isDisabled()).toBe(true);
    await staff.getByLabel("الاسم الكامل").fill("فاطمة الزوي");
    await staff.getByLabel("الهاتف").fill("0923334455");
    await staff.getByRole("button", { name: "حفظ" }).click();
    expect(await staff.getByRole("alert").allInnerTexts()).toEqual(["اكتب الوظيفة، مثل «موظفة استقبال».", "اكتب قيمة الراتب."]);
    await staff.getByLabel("الوظيفة").fill("موظفة استقبال");
    await staff.getByLabel("الراتب الشهري").fill("900");
    await shoot_both(page, "person-new-staff");
    await staff.getByRole("button", { name: "حفظ" }).click();
    await eventually(() => toast()).toBe("حُفظت بيانات فاطمة الزوي.");

    const rows = page.locator("table.people tbody tr");
    await eventually(() => rows.count()).toBe(2);
    expect(await rows.nth(0).innerText()).toContain("25.000 د.ل للحصة");
    expect(await rows.nth(1).innerText()).toContain("راتب 900.000 د.ل شهرياً");
    const lists = (await bridgeResult(zuvo.server, "catalog_lists")) as { instructors: Array<Id & { full_name: string; phone: string }> };
    const khaled = lists.instructors.find((one) => one.full_name === "خالد المصراتي")!;
    expect(khaled.phone).toBe("+218912223344");
    instructor_id = khaled.id;
  });

  it("earns through the accrual for a group's held sessions, and the list shows what is owed", async () => {
    const server = zuvo.server;
    const course = (await bridgeResult(server, "course_save", { input: { name: "لغة إنجليزية", pricing_type: "monthly", default_price: 150_000 } })) as Id;
    const room = (await bridgeResult(server, "room_save", { input: { name: "القاعة 1", capacity: 20 } })) as Id;
    const slots = [0, 1, 2, 3, 4, 5, 6].map((weekday) => ({ weekday, start: "07:00", end: "08:00", room_id: room.id }));
    await bridgeResult(server, "group_save", {
      input: {
        course_id: course.id, name: "المستوى الأول", pricing_type: "monthly", price: 150_000, capacity: 20,
        start_date: center_day(-10), instructor_id, slots, status: "open",
      },
    });
    // Saving the person runs the accrual, which marks the past sessions held and earns them.
    await page.locator("table.people tbody tr", { hasText: "خالد المصراتي" }).click();
    await eventually(() => title()).toBe("خالد المصراتي");
    await page.getByRole("button", { name: "تعديل" }).click();
    const edit = dialog(page, "تعديل خالد المصراتي");
    expect(await edit.getByLabel("الهاتف").inputValue()).toBe("0912223344");
    await shoot_both(page, "person-edit");
    await edit.getByRole("button", { name: "حفظ" }).click();
    await eventually(() => toast()).toBe("حُفظت بيانات خالد المصراتي.");

    const owed = await balance_of(instructor_id);
    expect(owed.earned).toBeGreaterThanOrEqual(10 * 25_000);
    expect(owed.earned % 25_000).toBe(0);
    await eventually(() => page.locator(".ledger-sum__owed").innerText()).toContain(money(owed.owed));
    const sessions = owed.earned / 25_000;
    await eventually(() => page.getByRole("tab", { name: `تفاصيل المستحق (${sessions})` }).isVisible()).toBe(true);
    expect(await page.locator("table").nth(1).locator("tbody tr").count()).toBe(sessions);
    expect(await page.locator("table").first().innerText()).toContain("لغة إنجليزية — المستوى الأول");
    await shoot_both(page, "statement");

    await page.locator("a.back").click();
    const row = page.locator("table.people tbody tr", { hasText: "خالد المصراتي" });
    await eventually(() => row.innerText()).toContain(money(owed.earned));
    expect(await page.locator(".page__head p").innerText()).toContain("المستحق للجميع الآن:");
    await shoot_both(page, "people");
  });

  it("records a bonus and a deduction with their reasons", async () => {
    await page.locator("table.people tbody tr", { hasText: "خالد المصراتي" }).click();
    await eventually(() => title()).toBe("خالد المصراتي");
    const before = await balance_of(instructor_id);

    await page.getByRole("button", { name: "مكافأة أو خصم" }).click();
    const adjust = dialog(page, "مكافأة أو خصم — خالد المصراتي");
    await adjust.getByLabel("المبلغ").fill("20");
    await adjust.getByLabel("السبب").fill("ساعات إضافية في الامتحانات");
    await shoot_both(page, "adjust-bonus");
    await adjust.getByRole("button", { name: "إضافة المكافأة" }).click();
    await eventually(() => toast()).toBe("سُجّلت المكافأة.");
    const first_earning = page.locator("table").nth(1).locator("tbody tr").first();
    await eventually(() => first_earning.innerText()).toContain("مكافأة: ساعات إضافية في الامتحانات");

    await page.getByRole("button", { name: "مكافأة أو خصم" }).click();
    await adjust.getByRole("button", { name: "خصم" }).click();
    await adjust.getByLabel("المبلغ").fill(String((before.owed + 20_000) / 1000 + 1));
    await adjust.getByLabel("السبب").fill("غياب يومين");
    await adjust.getByRole("button", { name: "تسجيل الخصم" }).click();
    expect(await adjust.getByRole("alert").allInnerTexts()).toEqual([`لا يمكن أن يتجاوز الخصم المستحق (\u2066${money(before.owed + 20_000)}\u2069 د.ل).`]);
    await adjust.getByLabel("المبلغ").fill("5");
    await shoot_both(page, "adjust-deduction");
    await adjust.getByRole("button", { name: "تسجيل الخصم" }).click();
    await eventually(() => toast()).toBe("سُجّل الخصم.");
    await eventually(() => first_earning.innerText()).toContain("خصم: غياب يومين");
    expect(await first_earning.locator(".zv-badge--danger").innerText()).toBe("مكافأة / خصم");
    expect((await balance_of(instructor_id)).owed).toBe(before.owed + 15_000);
  });

  let serial = "";
  it("pays out part of the balance and prints the voucher", async () => {
    const owed = (await balance_of(instructor_id)).owed;
    await page.locator(".page__actions").getByRole("button", { name: "صرف" }).click();
    const pay = dialog(page, "صرف للمدرّب خالد المصراتي");
    expect(await pay.getByLabel("المبلغ").inputValue()).toBe(money(owed));
    await pay.getByLabel("المبلغ").fill(money(owed + 1));
    await pay.getByRole("button", { name: "تحويل" }).click();
    await pay.getByRole("button", { name: "صرف وإصدار السند" }).click();
    expect(await pay.getByRole("alert").allInnerTexts()).toEqual([`المستحق ${money(owed)} د.ل فقط.`, "اكتب رقم الحوالة."]);
    await shoot_both(page, "payout-form");
    await pay.getByRole("button", { name: "كاش" }).click();
    await pay.getByLabel("المبلغ").fill("100");
    await pay.getByLabel("البيان").fill("أجر أسبوعين");
    await pay.getByLabel("البيان").press("Enter");

    const voucher = dialog(page, /^سند صرف /);
    await eventually(() => voucher.isVisible()).toBe(true);
    serial = ((await voucher.getByRole("heading").textContent()) ?? "").replace("سند صرف ", "");
    expect(serial).toBe("P-A-000001");
    expect(await toast()).toBe(`صُرف 100.000 د.ل للمدرّب خالد المصراتي بسند \u2066${serial}\u2069.`);
    await shoot_both(page, "payout-voucher");
    const printed = await print_to_pdf(page, "payout-voucher");
    expect(printed.pages).toBe(1);
    expect(printed.text).toContain(serial);
    expect(printed.text).toContain("100.000");
    expect(printed.text).toContain(money(owed));
    expect(printed.text).toMatch(new RegExp(`${money(owed - 100_000).replace(".", "\\.")}`));
    expect(squeezed(printed.text)).not.toContain("نسخة");
    await voucher.getByRole("button", { name: "إغلاق" }).first().click();
    await eventually(() => page.locator(".ledger-sum__owed").innerText()).toContain(money(owed - 100_000));
  });

  it("prints a copy of the voucher from the statement, marked as a copy", async () => {
    await page.getByRole("tab", { name: "سندات الصرف (1)" }).click();
    await page.getByRole("button", { name: `طباعة السند ${serial}` }).click();
    const copy = dialog(page, `سند صرف ${serial}`);
    await eventually(() => copy.locator("article.doc").isVisible()).toBe(true);
    await shoot_both(page, "payout-copy");
    const printed = await print_to_pdf(page, "payout-copy");
    expect(squeezed(printed.text)).toContain("نسخة");
    expect(printed.text).toContain(serial);
    await copy.getByRole("button", { name: "إغلاق" }).first().click();
    await shoot_both(page, "statement-payouts");
  });

  it("pays a staff member by bank transfer from the list", async () => {
    await page.locator("a.back").click();
    const row = page.locator("table.people tbody tr", { hasText: "فاطمة الزوي" });
    await eventually(() => row.getByRole("button", { name: "صرف" }).isVisible()).toBe(true);
    await row.getByRole("button", { name: "صرف" }).click();
    const pay = dialog(page, "صرف للمدرّب فاطمة الزوي");
    await pay.getByRole("button", { name: "تحويل" }).click();
    await pay.getByLabel("المبلغ").fill("300");
    await pay.getByLabel("رقم الحوالة").fill("TR-77");
    await pay.getByRole("button", { name: "صرف وإصدار السند" }).click();
    const voucher = dialog(page, "سند صرف P-A-000002");
    await eventually(() => voucher.isVisible()).toBe(true);
    expect(await voucher.locator("article.doc").innerText()).toMatch(/تحويل مصرفي · TR-77/);
    await voucher.getByRole("button", { name: "إغلاق" }).first().click();
    await eventually(() => row.innerText()).toContain("300.000");
  });
});
