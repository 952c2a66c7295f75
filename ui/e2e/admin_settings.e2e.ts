// The settings as a manager keeps them: the clock, the accent colour and the receipt paper changed
// and seen on the shell and on a receipt; the activity log narrowed by user, kind and text and paged
// back; a receptionist created with one permission more, who then signs in and sees exactly the
// rail of the role plus that screen. Pictures of every tab and dialog at the window's two sizes.
import { afterAll, beforeAll, describe, expect, it } from "vitest";
import type { Page } from "playwright-core";
import { dialog, shoot_both } from "./support/pages";
import { bridgeResult, eventually, MANAGER, openPage, setUpCenter, withZuvo, type Account } from "./support/zuvo";

interface Id {
  id: string;
}

const CLERK: Account = { full_name: "هدى الفيتوري", username: "huda", password: "Huda-Desk-2026" };
const NEW_CLERK: Account = { full_name: "منى سالم", username: "mona", password: "Mona-Desk-2026" };
/** A clock time in the 12-hour form: hours without a leading zero, then ص or م. */
const TWELVE_HOUR = /(^|\D)(1[0-2]|[1-9]):[0-5]\d (ص|م)/;

describe("the settings", () => {
  const zuvo = withZuvo();
  let page: Page;
  let problems: string[];
  const toast = () => page.locator(".zv-toast").last().textContent();
  const rail = () => page.getByRole("complementary", { name: "القائمة الرئيسية" });

  beforeAll(async () => {
    const server = zuvo.server;
    await setUpCenter(server);
    // The receptionist's own rows, then enough of the manager's for a second page of the log.
    await bridgeResult(server, "staff_save", { input: { ...CLERK, role: "receptionist" } });
    await bridgeResult(server, "auth_login", { username: CLERK.username, password: CLERK.password });
    const student = (await bridgeResult(server, "student_create", { input: { full_name: "سالم علي الورفلي", phone: "0912345678" } })) as { student: Id };
    await bridgeResult(server, "payment_commit", { input: { student_id: student.student.id, amount: 50_000, method: "cash" } });
    await bridgeResult(server, "auth_login", { username: MANAGER.username, password: MANAGER.password });
    for (let i = 1; i <= 110; i++) await bridgeResult(server, "room_save", { input: { name: `قاعة رقم ${i}`, capacity: 10 } });
    ({ page, problems } = await openPage(zuvo.browser, server, "/#/settings"));
  });

  afterAll(() => {
    expect(problems).toEqual([]);
  });

  it("saves the clock, the accent and the paper, and the shell and a receipt follow", async () => {
    const save = page.getByRole("button", { name: "حفظ التغييرات" });
    await eventually(() => save.isDisabled()).toBe(true);
    await shoot_both(page, "settings-centre");
    await page.getByRole("radio", { name: "أخضر زيتوني" }).click();
    await page.getByRole("tab", { name: "الطباعة" }).click();
    await page.getByRole("group", { name: "ورق الإيصالات" }).getByRole("button", { name: "حراري 58 مم" }).click();
    await page.getByRole("group", { name: "عرض الوقت" }).getByRole("button", { name: /^12 ساعة/ }).click();
    await shoot_both(page, "settings-printing");
    await save.click();
    await eventually(() => toast()).toBe("تم حفظ الإعدادات.");
    expect(await page.evaluate(() => document.documentElement.style.getPropertyValue("--zv-accent"))).toBe("#1f5f4a");
    expect(await rail().locator(".rail__mark").evaluate((mark) => getComputedStyle(mark).backgroundColor)).toBe("rgb(31, 95, 74)");
    const center = (await bridgeResult(zuvo.server, "center_get")) as { accent_primary: string; printers: { receipt_paper: string } };
    expect(center.accent_primary).toBe("#1f5f4a");
    expect(center.printers.receipt_paper).toBe("58mm");
    await page.getByRole("tab", { name: "السياسات" }).click();
    await shoot_both(page, "settings-policies");

    await rail().getByRole("link", { name: "الرئيسية" }).click();
    await page.locator(".zv-stub").first().click();
    const receipt = dialog(page, /^إيصال /);
    const doc = receipt.locator("article.doc");
    await eventually(() => doc.getAttribute("class")).toBe("doc doc--58mm");
    expect(await doc.innerText()).toMatch(TWELVE_HOUR);
    await receipt.getByRole("button", { name: "إغلاق" }).first().click();
  });

  it("narrows the activity log by user, kind of operation and text, and pages back", async () => {
    await rail().getByRole("link", { name: "الإعدادات" }).click();
    await page.getByRole("tab", { name: "سجل النشاط" }).click();
    const count = page.locator(".log__count");
    await eventually(() => count.innerText()).toBe("100+ عملية");
    expect(await page.locator(".log__time").first().innerText()).toMatch(TWELVE_HOUR);
    await shoot_both(page, "activity-log");
    await page.getByRole("button", { name: "عرض عمليات أقدم" }).click();
    await eventually(() => count.innerText()).toMatch(/^1[1-9]\d عملية$/);
    expect(await page.getByRole("button", { name: "عرض عمليات أقدم" }).count()).toBe(0);

    await page.getByLabel("المستخدم").selectOption({ label: CLERK.full_name });
    await eventually(() => page.locator(".log__meta").allInnerTexts()).toEqual([
      `${CLERK.full_name} · المال والإيصالات`,
      `${CLERK.full_name} · الطلاب والتسجيل`,
      `${CLERK.full_name} · المستخدمون والدخول`,
    ]);
    await page.getByLabel("نوع العملية").selectOption({ label: "الطلاب والتسجيل" });
    await eventually(() => page.locator(".log__summary").allInnerTexts()).toEqual([expect.stringContaining("سالم علي الورفلي")]);
    await page.getByLabel("المستخدم").selectOption({ label: "الجميع" });
    await page.getByLabel("نوع العملية").selectOption({ label: "كل العمليات" });
    await page.getByPlaceholder("ابحث في السجل: اسم، رقم إيصال، مبلغ…").fill("قاعة رقم 107");
    await eventually(() => page.locator(".log__summary").allInnerTexts()).toEqual([expect.stringContaining("قاعة رقم 107")]);
    await page.getByPlaceholder("ابحث في السجل: اسم، رقم إيصال، مبلغ…").fill("لا شيء بهذا الاسم");
    await eventually(() => page.getByText("لا عمليات تطابق البحث").isVisible()).toBe(true);
    await shoot_both(page, "activity-log-empty");
  });

  it("creates a receptionist with one permission more, who signs in to the role's rail plus that screen", async () => {
    await page.getByRole("tab", { name: "المستخدمون والصلاحيات" }).click();
    await eventually(() => page.locator(".settings__staff tbody tr").count()).toBe(2);
    await shoot_both(page, "users");
    await page.getByRole("button", { name: "مستخدم جديد" }).click();
    const editor = dialog(page, "مستخدم جديد");
    expect(await editor.locator(".perms__head").innerText()).toContain("10 صلاحيات مفعّلة");
    await editor.getByLabel("الاسم الكامل").fill(NEW_CLERK.full_name);
    await editor.getByLabel("اسم المستخدم").fill(` ${NEW_CLERK.username} `);
    await editor.getByLabel("كلمة المرور", { exact: true }).fill(NEW_CLERK.password);
    await editor.getByLabel("تأكيد كلمة المرور").fill(NEW_CLERK.password);
    await editor.getByRole("button", { name: /^المدرّبون والموظفون:/ }).click();
    await editor.getByRole("checkbox", { name: /عرض المستحقات وكشوف الحساب/ }).check();
    expect(await editor.locator(".perms__head").innerText()).toContain("11 صلاحية مفعّلة");
    expect(await editor.getByRole("button", { name: "إرجاع صلاحيات الدور (1 تعديل)" }).isVisible()).toBe(true);
    await shoot_both(page, "user-new");
    await editor.getByRole("button", { name: "إضافة المستخدم" }).click();
    await eventually(() => toast()).toBe(`أُضيف المستخدم ${NEW_CLERK.full_name}.`);
    const row = page.locator(".settings__staff tbody tr", { hasText: NEW_CLERK.full_name });
    await eventually(() => row.innerText()).toContain("11 من 40");
    expect(await row.innerText()).toContain("معدّلة");
    expect(await row.innerText()).toContain("mona");

    await row.click();
    const edit = dialog(page, `صلاحيات ${NEW_CLERK.full_name}`);
    await edit.getByRole("button", { name: /^المالية والخزينة:/ }).click();
    await shoot_both(page, "user-edit");
    await edit.getByRole("button", { name: "إلغاء", exact: true }).click();
    await row.getByRole("button", { name: "كلمة المرور" }).click();
    const reset = dialog(page, `كلمة مرور جديدة لـ ${NEW_CLERK.full_name}`);
    expect(await reset.getByLabel("كلمة المرور الجديدة").inputValue()).toBe("");
    await reset.getByLabel("كلمة المرور الجديدة").fill("password1");
    await reset.getByLabel("تأكيدها").fill("password1");
    await reset.getByRole("button", { name: "تغيير" }).click();
    await eventually(() => reset.getByRole("alert").allInnerTexts()).toEqual(["كلمة المرور سهلة التخمين؛ اختر غيرها."]);
    await shoot_both(page, "user-password");
    await reset.getByRole("button", { name: "إلغاء", exact: true }).click();

    await rail().getByRole("button", { name: "تسجيل الخروج" }).click();
    await page.getByLabel("اسم المستخدم").fill(NEW_CLERK.username);
    await page.getByLabel("كلمة المرور").fill(NEW_CLERK.password);
    await page.getByRole("button", { name: "دخول" }).click();
    await eventually(() => rail().getByRole("link").allInnerTexts()).toEqual([
      "الرئيسية", "الطلاب", "الدورات والمجموعات", "الجدول", "المدرّبون والموظفون", "التقارير",
    ]);
    await rail().getByRole("link", { name: "المدرّبون والموظفون" }).click();
    await eventually(() => page.locator("main#main h1").textContent()).toBe("المدرّبون والموظفون");
    // No `people.manage`: no add buttons; no `pay.payout`: no payout buttons.
    expect(await page.locator(".page__actions").count()).toBe(0);
  });
});
