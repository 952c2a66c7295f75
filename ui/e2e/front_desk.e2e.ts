// The counter, as a receptionist works it on a fresh centre: find a student by name and by phone
// from the keyboard, register a student past the duplicate warning, enrol with a discount that the
// manager approves on the spot, take a payment and watch where it goes, print the receipt (80 mm
// and A4, captured with Chromium's print-to-PDF and read back), void it with the manager's
// approval, and refund the credit a later payment left. Pictures of every screen are kept at the
// window's restored size and at its minimum.
import { afterAll, beforeAll, describe, expect, it } from "vitest";
import type { Page } from "playwright-core";
import { approve, dialog, last_toast, main_rail, print_to_pdf, screen_title, shoot_both, toasts_in_top_layer } from "./support/pages";
import { bridgeResult, eventually, fieldErrors, openGroup, openPage, setUpCenter, withZuvo, type Account } from "./support/zuvo";

const RECEPTIONIST: Account = { full_name: "هدى الفيتوري", username: "huda", password: "Huda-Desk-2026" };

describe("the counter", () => {
  const zuvo = withZuvo();
  let page: Page;
  let problems: string[];
  const toast = () => last_toast(page);
  const title = () => screen_title(page);
  const rail = () => main_rail(page);

  beforeAll(async () => {
    const server = zuvo.server;
    await setUpCenter(server, { name: "مركز النور للتدريب", city: "طرابلس", address: "شارع عمر المختار", phones: ["+218912000111"], accent_primary: "#1f4fa3" });
    await openGroup(server, { course: "لغة إنجليزية", group: "المسائية" });
    await bridgeResult(server, "staff_save", {
      input: { ...RECEPTIONIST, role: "receptionist", overrides: { "receipts.void": true, "credit.refund": true } },
    });
    await bridgeResult(server, "student_create", { input: { full_name: "سالم علي الورفلي", phone: "0912345678" } });
    await bridgeResult(server, "student_create", { input: { full_name: "خالد مفتاح بن سعد", phone: "0912999888" } });
    await bridgeResult(server, "auth_login", { username: RECEPTIONIST.username, password: RECEPTIONIST.password });
    ({ page, problems } = await openPage(zuvo.browser, server));
    problems ??= [];
  });

  afterAll(() => {
    expect(problems).toEqual([]);
  });

  it("finds a student by name and by phone from the keyboard", async () => {
    await eventually(() => title()).toMatch(/الخير، هدى$/);
    const search = page.getByRole("searchbox");
    await eventually(() => search.evaluate((el) => el === document.activeElement)).toBe(true);
    await shoot_both(page, "home");

    await page.keyboard.type("سالم علي");
    const options = page.getByRole("option");
    await eventually(() => options.count()).toBe(1);
    expect(await options.first().innerText()).toContain("091 234 5678");
    await shoot_both(page, "home-search");
    await page.keyboard.press("Enter");
    await eventually(() => title()).toBe("سالم علي الورفلي");

    // The profile has no search: the rail leads home, where Ctrl+K finds the search again.
    await rail().getByRole("link", { name: "الرئيسية" }).click();
    await eventually(() => title()).toMatch(/الخير/);
    await page.locator("main#main h1").focus();
    await page.keyboard.press("Control+k");
    expect(await search.evaluate((el) => el === document.activeElement)).toBe(true);
    // Both phones start with 0912: newest first, so the arrow moves to the older student.
    await page.keyboard.type("0912");
    await eventually(() => options.count()).toBe(2);
    expect(await options.nth(0).getAttribute("aria-selected")).toBe("true");
    await page.keyboard.press("ArrowDown");
    expect(await options.nth(1).getAttribute("aria-selected")).toBe("true");
    await page.keyboard.press("ArrowDown");
    expect(await options.nth(1).getAttribute("aria-selected")).toBe("true");
    await page.keyboard.press("Enter");
    await eventually(() => title()).toBe("سالم علي الورفلي");
  });

  it("creates a student past the duplicate warning", async () => {
    await rail().getByRole("link", { name: "الطلاب" }).click();
    await eventually(() => page.locator("main#main tbody tr[data-clickable]").count()).toBe(2);
    // No export of the list exists: its button is shown disabled.
    expect(await page.getByRole("button", { name: "تصدير Excel" }).isDisabled()).toBe(true);
    await shoot_both(page, "students-list");
    await page.getByRole("button", { name: "طالب جديد" }).click();
    const form = dialog(page, "طالب جديد");
    await form.getByLabel("الاسم الكامل").fill("منى سالم علي");
    await form.getByLabel("رقم الهاتف").fill("091 234 5678");
    await form.getByLabel("رقم الهاتف").press("Tab");
    const warning = form.getByRole("status");
    await eventually(() => warning.innerText()).toContain("سالم علي الورفلي");
    expect(await warning.innerText()).toContain("(نفس رقم الهاتف)");
    await shoot_both(page, "new-student-duplicate");
    await form.getByRole("button", { name: "حفظ الطالب" }).click();
    await eventually(() => title()).toBe("منى سالم علي");
    expect(await toast()).toBe("تم تسجيل منى سالم علي برقم 1003.");
  });

  it("enrols with a discount that the manager approves", async () => {
    await page.getByRole("button", { name: "تسجيل في دورة" }).first().click();
    await eventually(() => title()).toBe("تسجيل في دورة");
    await eventually(() => page.locator(".picked").innerText()).toContain("منى سالم علي");
    await page.getByRole("radio", { name: /المسائية/ }).click();
    await page.getByRole("group", { name: "طريقة الدفع" }).first().getByRole("button", { name: "أقساط" }).click();
    await page.locator(".more summary", { hasText: "خصم" }).click();
    await page.getByRole("button", { name: "نسبة %" }).click();
    await page.getByLabel("النسبة").fill("10");
    await page.getByLabel("السبب").fill("أخت طالب مسجّل");
    const summary = page.getByRole("complementary", { name: "ملخص التسجيل" });
    await eventually(() => summary.innerText()).toContain("-30.000");
    expect(await summary.innerText()).toContain("270.000");
    await eventually(() => summary.locator(".summary__plan li").count()).toBe(3);
    // Nothing is paid today: the pay-now amount that followed the first instalment is emptied.
    await page.getByLabel("المبلغ المدفوع اليوم").fill("");
    await eventually(() => summary.innerText()).toContain("لن يُطبع إيصال الآن.");
    await shoot_both(page, "enroll");

    await summary.getByRole("button", { name: "تأكيد التسجيل" }).click();
    const approval = dialog(page, "موافقة المدير");
    await eventually(() => approval.isVisible()).toBe(true);
    expect(await approval.locator(".approval__summary").innerText()).toContain("30.000 د.ل");
    await shoot_both(page, "enroll-approval");
    await approve(page, "not-the-password");
    await eventually(() => fieldErrors(page, "كلمة مرور المدير")).toHaveLength(1);
    await approve(page);
    await eventually(() => title()).toBe("منى سالم علي");
    expect(await toast()).toBe("تم تسجيل منى سالم علي في لغة إنجليزية.");
    const balance = page.locator(".profile__balance");
    await eventually(() => balance.innerText()).toContain("90.000");
    expect(await balance.innerText()).toContain("أقساط قادمة 180.000 د.ل");
    expect(await page.getByRole("button", { name: "كشف حساب" }).isDisabled()).toBe(true);
    await shoot_both(page, "profile");
  });

  let serial = "";
  it("takes a payment and shows where it goes", async () => {
    await page.locator(".profile__actions").getByRole("button", { name: "قبض دفعة" }).click();
    const pay = dialog(page, "قبض دفعة");
    const amount = pay.getByLabel("المبلغ المدفوع");
    await eventually(() => amount.inputValue()).toBe("90.000");
    await amount.fill("200");
    const rows = pay.locator(".alloc li");
    await eventually(() => pay.locator(".alloc li[data-hit]").count()).toBe(3);
    expect(await rows.nth(2).innerText()).toMatch(/20\.000[\s\S]*من 90\.000/);
    expect(await rows.nth(2).locator(".zv-frieze__d--partial").count()).toBe(1);
    expect(await pay.locator(".pay__foot-total").innerText()).toBe("المبلغ 200.000 د.ل · كاش");
    await shoot_both(page, "take-payment");
    await pay.getByRole("button", { name: "حفظ وطباعة الإيصال" }).click();

    const receipt = dialog(page, /^إيصال /);
    await eventually(() => receipt.isVisible()).toBe(true);
    serial = ((await receipt.getByRole("heading").textContent()) ?? "").replace("إيصال ", "");
    expect(serial).toMatch(/^A-?\d+/);
    expect(await toast()).toBe(`تم قبض 200.000 د.ل — إيصال ${serial}`);
    // The toast came just before the receipt dialog opened, and still shows above it.
    expect(await toasts_in_top_layer(page)).toBe(true);
  });

  it("prints the receipt on 80 mm and on A4", async () => {
    const receipt = dialog(page, `إيصال ${serial}`);
    const doc = receipt.locator("article.doc");
    await eventually(() => doc.getAttribute("class")).toBe("doc doc--80mm");
    await shoot_both(page, "receipt-80mm");
    const thermal = await print_to_pdf(page, "receipt-80mm");
    expect(thermal.pages).toBe(1);
    expect(thermal.text).toContain(serial);
    for (const figure of ["90.000", "20.000", "200.000", "70.000"]) expect(thermal.text).toContain(figure);

    await receipt.getByRole("button", { name: "A4" }).click();
    await eventually(() => doc.getAttribute("class")).toBe("doc doc--a4");
    const a4 = await print_to_pdf(page, "receipt-a4");
    expect(a4.pages).toBe(1);
    expect(a4.text).toContain(serial);
    expect(a4.text).toContain("200.000");
    // On paper the voucher is the printout's only content, at its own width.
    // Whole pixels: the dialog may still be settling its width by a fraction.
    await eventually(() => doc.evaluate((el) => Math.round(el.getBoundingClientRect().width))).toBe(600);
    await shoot_both(page, "receipt-a4");
  });

  it("voids the receipt with the manager's approval", async () => {
    const receipt = dialog(page, `إيصال ${serial}`);
    await receipt.getByRole("button", { name: "إلغاء الإيصال" }).click();
    // The example reason is the void's own, not a discount's.
    const reason = dialog(page, "موافقة المدير").getByLabel("السبب");
    await eventually(() => reason.isVisible()).toBe(true);
    expect(await reason.getAttribute("placeholder")).not.toContain("خصم");
    await approve(page);
    await eventually(() => toast()).toBe(`أُلغي الإيصال ${serial}. يبقى رقمه محفوظاً في السجل.`);
    await eventually(() => receipt.locator(".doc__void").textContent()).toBe("ملغى");
    expect(await receipt.getByText("هذا الإيصال ملغى.").isVisible()).toBe(true);
    expect(await receipt.getByRole("button", { name: "إلغاء الإيصال" }).count()).toBe(0);
    await shoot_both(page, "receipt-void");
    await receipt.getByRole("button", { name: "إغلاق" }).click();
    await eventually(() => page.locator(".profile__balance").innerText()).toContain("90.000");
  });

  it("refunds the credit a later payment left", async () => {
    await page.locator(".profile__actions").getByRole("button", { name: "قبض دفعة" }).click();
    const pay = dialog(page, "قبض دفعة");
    await pay.getByLabel("المبلغ المدفوع").fill("300");
    await eventually(() => pay.locator(".pay__sum").innerText()).toContain("30.000");
    await pay.getByRole("button", { name: "حفظ وطباعة الإيصال" }).click();
    const receipt = dialog(page, /^إيصال /);
    await eventually(() => receipt.isVisible()).toBe(true);
    await receipt.getByRole("button", { name: "إغلاق" }).click();

    const refund_button = page.getByRole("button", { name: "استرداد الرصيد" });
    await eventually(() => refund_button.isVisible()).toBe(true);
    expect(await page.locator(".profile__balance").innerText()).toContain("رصيد له");
    await refund_button.click();
    const refund = dialog(page, "استرداد رصيد منى سالم علي");
    expect(await refund.getByLabel("المبلغ").inputValue()).toBe("30.000");
    await refund.getByRole("button", { name: "استرداد" }).click();
    expect(await fieldErrors(page, "السبب")).toEqual(["اكتب السبب."]);
    await refund.getByLabel("السبب").fill("  انسحبت الطالبة  ");
    await shoot_both(page, "refund-form");
    await refund.getByRole("button", { name: "استرداد" }).click();
    await approve(page);
    const voucher = page.locator("dialog[open] article.doc");
    await eventually(() => voucher.isVisible()).toBe(true);
    const text = await voucher.innerText();
    expect(text).toContain("سند استرداد رصيد");
    expect(text).toContain("30.000 د.ل");
    expect(text).toMatch(/السبب\s+انسحبت الطالبة\n/);
    expect(await toast()).toMatch(/^رُدّ 30\.000 د\.ل للطالب بسند R-/);
    await shoot_both(page, "refund-voucher");
    const printed = await print_to_pdf(page, "refund-voucher");
    expect(printed.text).toContain("30.000");
    await page.keyboard.press("Escape");
  });

  it("shows the day at home: today's session, the till and the last receipts", async () => {
    await rail().getByRole("link", { name: "الرئيسية" }).click();
    await eventually(() => page.locator(".sessions__row[data-state]").count()).toBe(1);
    expect(await page.locator(".sessions__what").innerText()).toContain("لغة إنجليزية — المسائية");
    // Cash today: 200 taken, 200 given back by the void, 300 taken; the refund is not a payment.
    expect(await page.locator(".till strong").first().innerText()).toMatch(/^300\.000\s*د\.ل$/);
    expect(await page.getByRole("heading", { name: /خزينة اليوم/ }).innerText()).toContain("إيصال واحد");
    await eventually(() => page.locator(".stubs .zv-stub").count()).toBe(2);
    expect(await page.locator(".stubs .zv-stub--void").count()).toBe(1);
    await shoot_both(page, "home-day");
  });
});
