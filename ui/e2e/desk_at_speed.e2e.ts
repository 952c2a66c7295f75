// The counter at a busy cashier's pace, on one program start: a phone typed and Enter pressed at
// once opens (or takes money from) that phone's student, never the one the previous search showed;
// the payment dialog opened without a student takes typing in its search; no toast lies over an open
// dialog, at the window's restored size or its minimum; every mistyped amount is refused in words;
// dates are typed and shown day first; large figures stay inside their boxes.
import { beforeAll, afterAll, describe, expect, it } from "vitest";
import type { Page } from "playwright-core";
import { bridgeResult, centerToday, eventually, openGroup, openPage, setUpCenter, shoot, withZuvo, type Account } from "./support/zuvo";

// A receptionist who may refund credit but not void receipts: voiding is refused with a toast.
const RECEPTIONIST: Account = { full_name: "أسماء القماطي", username: "asma", password: "Asma-Desk-2026" };
const SIZES = [
  { width: 1366, height: 768 },
  { width: 1100, height: 680 },
] as const;
const MARYAM = { full_name: "مريم علي الشريف", phone: "0912000001" };
const SUAD = { full_name: "سعاد خالد المصراتي", phone: "0923000002" };
const RICH = { full_name: "نادر فتحي الككلي", phone: "0944000003" };
const LISTED = 200;

interface Id {
  id: string;
}

const dialog = (page: Page, title: string | RegExp) => page.locator("dialog[open]").filter({ has: page.getByRole("heading", { name: title }) });

/** The words under a labelled field (its own control may sit inside a box of its own). */
function field_words(page: Page, label: string, exact = false): Promise<string[]> {
  return page.getByLabel(label, { exact }).locator("xpath=ancestor::div[contains(@class, 'zv-field')][1]").getByRole("alert").allTextContents();
}

/** Every toast on screen lies clear of every open dialog (its buttons and figures included). */
function toasts_clear_of_dialogs(page: Page): Promise<{ toasts: number; clear: boolean }> {
  return page.evaluate(() => {
    const boxes = (selector: string) => [...document.querySelectorAll<HTMLElement>(selector)].filter((el) => getComputedStyle(el).visibility !== "hidden").map((el) => el.getBoundingClientRect());
    const dialogs = boxes("dialog[open]");
    const toasts = boxes(".zv-toast");
    const overlap = (a: DOMRect, b: DOMRect) => a.left < b.right && b.left < a.right && a.top < b.bottom && b.top < a.bottom;
    return { toasts: toasts.length, clear: toasts.every((toast) => dialogs.every((box) => !overlap(toast, box))) };
  });
}

/** Nothing runs past the window, and no figure runs past its own box. */
function figures_fit(page: Page): Promise<boolean> {
  return page.evaluate(() => {
    const figures = [...document.querySelectorAll<HTMLElement>(".profile__balance, .profile__head, .pay__balance, .pay__foot-total, .zv-dialog__foot, .zv-field")];
    return (
      document.documentElement.scrollWidth <= window.innerWidth &&
      figures.every((el) => el.scrollWidth <= el.clientWidth + 1 && el.getBoundingClientRect().left >= 0 && el.getBoundingClientRect().right <= window.innerWidth)
    );
  });
}

describe("the counter at a cashier's pace", () => {
  const zuvo = withZuvo();
  let page: Page;
  let problems: string[];
  const ids: Record<string, string> = {};
  const title = () => page.locator("main#main h1").textContent();
  const rail = () => page.getByRole("complementary", { name: "القائمة الرئيسية" });
  const go_home = async () => {
    await rail().getByRole("link", { name: "الرئيسية" }).click();
    await eventually(() => title()).toMatch(/الخير/);
  };

  beforeAll(async () => {
    const server = zuvo.server;
    await setUpCenter(server);
    await openGroup(server, { course: "حاسوب", group: "الصباحية", weekday: 0, start: "09:00", end: "11:00" });
    await bridgeResult(server, "staff_save", { input: { ...RECEPTIONIST, role: "receptionist", overrides: { "credit.refund": true } } });
    for (const [key, person] of Object.entries({ maryam: MARYAM, suad: SUAD, rich: RICH })) {
      ids[key] = ((await bridgeResult(server, "student_create", { input: person })) as { student: Id }).student.id;
    }
    // A list longer than the window, drawn as it scrolls.
    for (let start = 0; start < LISTED; start += 20) {
      await Promise.all(
        Array.from({ length: Math.min(20, LISTED - start) }, (_, n) =>
          bridgeResult(server, "student_create", { input: { full_name: `طالب القائمة ${start + n + 1}`, phone: `0955${String(100_000 + start + n).padStart(6, "0")}` } }),
        ),
      );
    }
    // A large advance credit, three payments at the largest amount a person may enter.
    for (let n = 0; n < 3; n++) await bridgeResult(server, "payment_commit", { input: { student_id: ids.rich, amount: 1_000_000_000_000, method: "cash" } });
    await bridgeResult(server, "auth_login", { username: RECEPTIONIST.username, password: RECEPTIONIST.password });
    ({ page, problems } = await openPage(zuvo.browser, server));
  });

  afterAll(() => {
    expect(problems ?? []).toEqual([]);
  });

  it("opens the student whose phone was typed when Enter follows at once, not the previous search's", async () => {
    await eventually(() => title()).toMatch(/الخير/);
    const search = page.getByRole("searchbox");
    const rounds = [
      ["مريم", SUAD.phone, SUAD.full_name],
      ["سعاد", MARYAM.phone, MARYAM.full_name],
      ["مريم", SUAD.phone, SUAD.full_name],
    ] as const;
    for (const [settled, phone, expected] of rounds) {
      await go_home();
      await search.focus();
      await page.keyboard.type(settled);
      await eventually(() => page.getByRole("option").count()).toBe(1);
      // Ctrl+K selects the text; the phone replaces it, and Enter comes before its rows.
      await page.keyboard.press("Control+k");
      await page.keyboard.type(phone);
      await page.keyboard.press("Enter");
      await eventually(() => title()).toBe(expected);
    }
  });

  it("opens the payment dialog without a student with the focus in its search, and picks the typed payer", async () => {
    await go_home();
    await page.getByRole("button", { name: /قبض دفعة/ }).click();
    const pay = dialog(page, "قبض دفعة");
    const search = pay.getByRole("searchbox");
    await eventually(() => search.evaluate((el) => el === document.activeElement)).toBe(true);
    await page.keyboard.type("مريم");
    await eventually(() => pay.getByRole("option").count()).toBe(1);
    await shoot(page, "pay-picker-1366x768");
    await page.keyboard.press("Control+k");
    await page.keyboard.type(SUAD.phone);
    await page.keyboard.press("Enter");
    await eventually(() => pay.locator(".pay__who").innerText()).toContain(SUAD.full_name);
    // "تغيير" brings the picker back, with the focus in it again.
    await pay.getByRole("button", { name: "تغيير" }).click();
    await eventually(() => search.evaluate((el) => el === document.activeElement)).toBe(true);
    await page.keyboard.type(SUAD.phone);
    await eventually(() => pay.getByRole("option").count()).toBe(1);
    await page.keyboard.press("Enter");
    await eventually(() => pay.locator(".pay__who").innerText()).toContain(SUAD.full_name);
  });

  it("says under the amount what is wrong with it, and saves nothing meanwhile", async () => {
    const pay = dialog(page, "قبض دفعة");
    const amount = pay.getByLabel("المبلغ المدفوع");
    const save = pay.getByRole("button", { name: "حفظ وطباعة الإيصال" });
    const cases = [
      ["abc", "اكتب المبلغ بالأرقام، مثل 150 أو 12.500."],
      ["-5", "المبلغ لا يكون سالباً."],
      ["1.2345", "ثلاثة أرقام بعد الفاصلة على الأكثر (الدرهم جزء من ألف)."],
      ["99999999999999", "المبلغ غير صالح."],
      ["1000000000.001", "المبلغ غير صالح."],
      ["0", "اكتب مبلغاً أكبر من صفر."],
      ["", "اكتب المبلغ."],
    ] as const;
    for (const [typed, words] of cases) {
      await amount.fill(typed);
      await amount.press("Tab");
      await eventually(() => field_words(page, "المبلغ المدفوع"), typed).toEqual([words]);
      expect(await amount.getAttribute("aria-invalid"), typed).toBe("true");
      expect(await save.isDisabled(), typed).toBe(true);
    }
    // A wrong amount looks nothing like the focus: a tinted ground and a doubled border.
    await amount.fill("abc");
    const wrong = await amount.evaluate((el) => [getComputedStyle(el).backgroundColor, getComputedStyle(el).boxShadow]);
    await amount.fill("12");
    const focused = await amount.evaluate((el) => [getComputedStyle(el).backgroundColor, getComputedStyle(el).boxShadow]);
    expect(wrong[0]).not.toBe(focused[0]);
    expect(wrong[1]).toContain("inset");
    await amount.fill("abc");
    await shoot(page, "pay-bad-amount-1366x768");
    await page.setViewportSize(SIZES[1]);
    await shoot(page, "pay-bad-amount-1100x680");
    await page.setViewportSize(SIZES[0]);
    // The largest amount a person may enter is accepted, in full and without overflowing the foot.
    await amount.fill("1,000,000,000");
    await eventually(() => save.isDisabled()).toBe(false);
    expect(await field_words(page, "المبلغ المدفوع")).toEqual([]);
    expect(await pay.locator(".pay__foot-total").innerText()).toBe("المبلغ 1,000,000,000.000 د.ل · كاش");
    await page.setViewportSize(SIZES[1]);
    expect(await figures_fit(page)).toBe(true);
    await page.setViewportSize(SIZES[0]);
    await amount.fill("50");
    await save.click();
  });

  it("keeps every toast clear of the open dialogs, at both sizes", async () => {
    const receipt = dialog(page, /^إيصال /);
    await eventually(() => receipt.isVisible()).toBe(true);
    for (const size of SIZES) {
      await page.setViewportSize(size);
      // A refusal while a toast may still show: this receptionist may not void receipts.
      await receipt.getByRole("button", { name: "إلغاء الإيصال" }).click();
      await eventually(() => page.locator(".zv-toast--error").count()).toBeGreaterThan(0);
      const seen = await toasts_clear_of_dialogs(page);
      expect(seen.toasts, `${size.width}`).toBeGreaterThan(0);
      expect(seen.clear, `${size.width}`).toBe(true);
      await shoot(page, `receipt-toasts-${size.width}x${size.height}`);
    }
    await page.setViewportSize(SIZES[0]);
    await page.keyboard.press("Escape");
  });

  it("refuses a huge refund in the words of a wrong amount, not as an empty one", async () => {
    await page.goto(new URL(`#/students/${ids.suad}`, zuvo.server.url).toString());
    await eventually(() => title()).toBe(SUAD.full_name);
    await page.getByRole("button", { name: "استرداد الرصيد" }).click();
    const refund = dialog(page, /^استرداد رصيد/);
    await refund.getByLabel("المبلغ").fill("99999999999999");
    await refund.getByLabel("السبب").fill("تجربة مبلغ كبير");
    await refund.getByRole("button", { name: "استرداد" }).click();
    expect(await field_words(page, "المبلغ", true)).toEqual(["المبلغ غير صالح."]);
    expect(await dialog(page, "موافقة المدير").count()).toBe(0);
    await page.keyboard.press("Escape");
  });

  it("keeps a large credit inside its box on the profile and in the payment dialog", async () => {
    await page.goto(new URL(`#/students/${ids.rich}`, zuvo.server.url).toString());
    await eventually(() => page.locator(".profile__balance").innerText()).toContain("3,000,000,000.000");
    for (const size of SIZES) {
      await page.setViewportSize(size);
      expect(await figures_fit(page), `profile ${size.width}`).toBe(true);
      await shoot(page, `profile-large-credit-${size.width}x${size.height}`);
    }
    await page.locator(".profile__actions").getByRole("button", { name: "قبض دفعة" }).click();
    const pay = dialog(page, "قبض دفعة");
    await eventually(() => pay.locator(".pay__balance").innerText()).toContain("3,000,000,000.000");
    expect(await figures_fit(page)).toBe(true);
    await shoot(page, "pay-large-credit-1100x680");
    await page.setViewportSize(SIZES[0]);
    await page.keyboard.press("Escape");
  });

  it("lists every student, drawing the rows as they scroll into view", async () => {
    await rail().getByRole("link", { name: "الطلاب" }).click();
    const rows = page.locator("main#main tbody tr[data-clickable]");
    await eventually(() => rows.first().innerText()).toContain("طالب القائمة");
    // Every student of the centre (and the header row), though few rows are drawn.
    expect(await page.locator("main#main table").getAttribute("aria-rowcount")).toBe(String(LISTED + 3 + 1));
    expect(await rows.count()).toBeLessThan(60);
    // The oldest student is the last row: scrolled to the end, it is drawn and in view.
    await page.locator("main#main").evaluate((work) => work.scrollTo(0, work.scrollHeight));
    const last = rows.filter({ hasText: MARYAM.full_name });
    await eventually(() => last.isVisible()).toBe(true);
    expect(await last.evaluate((row) => row.getBoundingClientRect().bottom <= window.innerHeight)).toBe(true);
    await shoot(page, "students-list-end-1366x768");
    await page.locator("main#main").evaluate((work) => work.scrollTo(0, 0));
  });

  it("takes and shows dates day first, typed or picked from the calendar", async () => {
    // A birth date typed day first, then changed from the calendar.
    await rail().getByRole("link", { name: "الطلاب" }).click();
    await page.getByRole("button", { name: "طالب جديد" }).click();
    const form = dialog(page, "طالب جديد");
    await form.getByLabel("الاسم الكامل").fill("هالة منصور الزوي");
    await form.getByLabel("رقم الهاتف").fill("0915000004");
    await form.getByRole("button", { name: /معلومات إضافية/ }).click();
    const birth = form.getByLabel("تاريخ الميلاد");
    await birth.fill("3/7/2010");
    await birth.press("Tab");
    expect(await birth.inputValue()).toBe("03/07/2010");
    await birth.fill("31/06/2010");
    await birth.press("Tab");
    expect(await field_words(page, "تاريخ الميلاد")).toEqual(["اكتب التاريخ يوماً ثم شهراً ثم سنة، مثل 25/04/2026."]);
    await birth.fill("03/07/2010");
    const open_calendar = form.getByRole("button", { name: "اختر من التقويم" });
    const calendar = page.getByRole("dialog", { name: "التقويم" });
    // Escape closes the calendar alone, and the typing goes on in the field.
    await open_calendar.click();
    await eventually(() => calendar.getByRole("grid").isVisible()).toBe(true);
    await page.keyboard.press("Escape");
    await eventually(() => calendar.isVisible()).toBe(false);
    expect(await form.isVisible()).toBe(true);
    expect(await birth.evaluate((el) => el === document.activeElement)).toBe(true);
    await open_calendar.click();
    await eventually(() => calendar.getByRole("grid").isVisible()).toBe(true);
    for (const size of SIZES) {
      await page.setViewportSize(size);
      await shoot(page, `birth-calendar-${size.width}x${size.height}`);
    }
    await page.setViewportSize(SIZES[0]);
    await calendar.locator(".rdp-day_button", { hasText: /^15$/ }).click();
    expect(await birth.inputValue()).toBe("15/07/2010");
    const sent = page.waitForRequest((request) => request.url().endsWith("/ipc/student_create"));
    await form.getByRole("button", { name: "حفظ الطالب" }).click();
    expect((JSON.parse((await sent).postData() ?? "{}") as { input: { birth_date?: string } }).input.birth_date).toBe("2010-07-15");
    await eventually(() => title()).toBe("هالة منصور الزوي");

    // The enrolment's first due date: the field and the plan's dates read day first alike.
    await page.locator(".profile__actions").getByRole("button", { name: "تسجيل في دورة" }).click();
    await page.getByRole("radio", { name: /الصباحية/ }).click();
    await page.getByRole("group", { name: "طريقة الدفع" }).first().getByRole("button", { name: "أقساط" }).click();
    const first_due = page.getByLabel("تاريخ القسط الأول");
    const today = centerToday();
    expect(await first_due.inputValue()).toBe(today.split("-").reverse().join("/"));
    const next_year = Number(today.slice(0, 4)) + 1;
    await first_due.fill(`5/11/${next_year}`);
    await first_due.press("Tab");
    expect(await first_due.inputValue()).toBe(`05/11/${next_year}`);
    const plan = page.locator(".summary__plan li");
    await eventually(() => plan.first().innerText()).toContain(`05/11/${next_year}`);
    for (const size of SIZES) {
      await page.setViewportSize(size);
      await shoot(page, `enroll-dates-${size.width}x${size.height}`);
    }
    await page.setViewportSize(SIZES[0]);
  });
});
