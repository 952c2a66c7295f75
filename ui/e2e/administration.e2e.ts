// The manager's administration screens on a fresh centre, as a manager and an accountant work
// them: the catalogue (a course, rooms, a group with two weekly slots, a room clash refused while
// the slots are edited, status changes), the weekly timetable, and the finance screen (a bank
// account with its opening balance, a transfer to the cash box, an expense printed and reversed
// with a manager's approval, the day closed short with a note, locked, and reopened with approval).
// Pictures of every screen and dialog are kept at the window's restored size and at its minimum.
import { afterAll, beforeAll, describe, expect, it } from "vitest";
import type { Page, Request } from "playwright-core";
import { approve, dialog, last_toast, main_rail, print_to_pdf, screen_title, shoot_both, SIZES, type Id } from "./support/pages";
import { bridgeResult, eventually, fieldErrors, MANAGER, openPage, setUpCenter, shoot, withZuvo, type Account } from "./support/zuvo";

const ACCOUNTANT: Account = { full_name: "ريم المحاسبة", username: "reem", password: "Reem-Books-2026" };
/** Well past the group dialog's settling time before it checks a changed slot. */
const SETTLED_MS = 600;
const WEEKDAYS = ["الأحد", "الإثنين", "الثلاثاء", "الأربعاء", "الخميس", "الجمعة", "السبت"];
const NATIVE_WEEKDAYS = ["الأحد", "الاثنين", "الثلاثاء", "الأربعاء", "الخميس", "الجمعة", "السبت"];

/** Today at the centre (UTC plus two hours): its date and its weekday. */
const center_now = new Date(Date.now() + 7_200_000);
const TODAY = center_now.toISOString().slice(0, 10);
const TODAY_DMY = TODAY.split("-").reverse().join("/");
// The first slot falls on today (Friday has no column in the timetable: then Sunday).
const SLOT_DAY = center_now.getUTCDay() === 5 ? 0 : center_now.getUTCDay();
const OTHER_DAY = (SLOT_DAY + 2) % 7 === 5 ? (SLOT_DAY + 3) % 7 : (SLOT_DAY + 2) % 7;

describe("the administration screens", () => {
  const zuvo = withZuvo();
  let page: Page;
  let problems: string[];
  const toast = () => last_toast(page);
  const title = () => screen_title(page);
  const rail = () => main_rail(page);
  const conflict_checks: Request[] = [];

  beforeAll(async () => {
    const server = zuvo.server;
    await setUpCenter(server, { name: "مركز النور للتدريب", city: "طرابلس", address: "شارع عمر المختار", phones: ["+218912000111"], accent_primary: "#1f4fa3" });
    for (const [full_name, phone] of [["نورا سالم", "0912345670"], ["خالد عمر", "0923456781"]]) {
      await bridgeResult(server, "instructor_save", { input: { full_name, phone, default_pay_rule: { kind: "percent_collected", percent_bp: 3000 } } });
    }
    await bridgeResult(server, "staff_save", { input: { ...ACCOUNTANT, role: "accountant" } });
    ({ page, problems } = await openPage(zuvo.browser, server, "/#/catalog"));
    page.on("request", (request) => {
      if (request.url().endsWith("/ipc/group_conflicts")) conflict_checks.push(request);
    });
  });

  afterAll(() => {
    expect(problems).toEqual([]);
  });

  it("creates a course and two rooms from the empty catalogue", async () => {
    await eventually(() => title()).toBe("الدورات والمجموعات");
    await page.getByText("لا توجد مجموعات بعد").waitFor();
    await shoot_both(page, "catalog-empty");
    await page.getByRole("button", { name: "أضف دورة أولاً" }).click();
    const course = dialog(page, "دورة جديدة");
    await course.getByLabel("اسم الدورة", { exact: true }).fill("ب");
    await course.getByRole("button", { name: "حفظ" }).click();
    expect(await fieldErrors(page, "اسم الدورة")).toEqual(["اكتب اسم الدورة."]);
    await course.getByLabel("اسم الدورة", { exact: true }).fill("لغة إنجليزية — المستوى الأول");
    await course.getByLabel(/^التصنيف/).fill("لغات");
    await course.getByRole("button", { name: "اشتراك شهري" }).click();
    await course.getByLabel("السعر الشهري", { exact: true }).fill("250");
    await shoot_both(page, "course-dialog");
    await course.getByLabel("السعر الشهري", { exact: true }).press("Enter");
    await eventually(() => toast()).toBe("حُفظت الدورة «لغة إنجليزية — المستوى الأول».");
    await eventually(() => page.getByRole("tab", { name: "الدورات (1)" }).isVisible()).toBe(true);

    await page.getByRole("tab", { name: /^القاعات/ }).click();
    for (const [name, seats] of [["  القاعة 1 ", "20"], ["مختبر الحاسوب", "12"]]) {
      await page.locator(".page__actions").getByRole("button", { name: "قاعة جديدة" }).click();
      const room = dialog(page, "قاعة جديدة");
      await room.getByLabel("اسم القاعة", { exact: true }).fill(name);
      await room.getByLabel("عدد المقاعد", { exact: true }).fill(seats);
      if (seats === "20") await shoot_both(page, "room-dialog");
      await room.getByRole("button", { name: "حفظ" }).click();
      await eventually(() => toast()).toBe(`حُفظت «${name.trim()}».`);
    }
    await eventually(() => page.locator("main tbody tr").count()).toBe(2);
    expect(await page.locator("main tbody tr").first().innerText()).toContain("20 مقعداً");
    await shoot_both(page, "catalog-rooms");
    await page.getByRole("tab", { name: /^الدورات/ }).click();
    await shoot_both(page, "catalog-courses");
  });

  it("opens a group with two weekly slots, and refuses a room clash while the slots are edited", async () => {
    await page.getByRole("tab", { name: /^المجموعات/ }).click();
    await page.locator(".page__actions").getByRole("button", { name: "فتح مجموعة" }).click();
    let group = dialog(page, "فتح مجموعة");
    await group.getByLabel("الدورة", { exact: true }).selectOption({ label: "لغة إنجليزية — المستوى الأول" });
    expect(await group.getByLabel("السعر الشهري", { exact: true }).inputValue()).toBe("250.000");
    await group.getByLabel("اسم المجموعة", { exact: true }).fill("مسائي");
    await group.getByLabel("المدرّب", { exact: true }).selectOption({ label: "نورا سالم" });
    await group.getByRole("button", { name: "إضافة موعد" }).click();
    await group.getByRole("button", { name: "إضافة موعد" }).click();
    const days = group.getByLabel("اليوم", { exact: true });
    await days.nth(0).selectOption(String(SLOT_DAY));
    await days.nth(1).selectOption(String(OTHER_DAY));
    await group.getByLabel("من", { exact: true }).nth(1).selectOption("10:00");
    await group.getByLabel("إلى", { exact: true }).nth(1).selectOption("12:00");
    // Both slots took the first room offered.
    expect(await group.getByLabel("القاعة", { exact: true }).nth(1).inputValue()).toBe(await group.getByLabel("القاعة", { exact: true }).nth(0).inputValue());
    await group.getByRole("checkbox").check();
    await group.getByLabel("النسبة %", { exact: true }).fill("12.5");
    await shoot_both(page, "group-dialog");
    await group.getByRole("button", { name: "حفظ المجموعة" }).click();
    await eventually(() => toast()).toBe("حُفظت مجموعة «لغة إنجليزية — المستوى الأول — مسائي».");

    await page.locator(".page__actions").getByRole("button", { name: "فتح مجموعة" }).click();
    group = dialog(page, "فتح مجموعة");
    await group.getByLabel("الدورة", { exact: true }).selectOption({ label: "لغة إنجليزية — المستوى الأول" });
    await group.getByLabel("اسم المجموعة", { exact: true }).fill("صباحي");
    await group.getByLabel("المدرّب", { exact: true }).selectOption({ label: "خالد عمر" });
    await group.getByRole("button", { name: "إضافة موعد" }).click();
    await group.getByLabel("اليوم", { exact: true }).selectOption(String(SLOT_DAY));
    await group.getByLabel("إلى", { exact: true }).selectOption("19:00");
    const clash = group.locator(".clash");
    await eventually(() => clash.count()).toBe(1);
    // Held arrow keys on the start time: one check once the slot has settled, not one per step. The
    // keys go back to back, so that a loaded machine cannot spread them past the settling time.
    const checks_before = conflict_checks.length;
    await group.getByLabel("من", { exact: true }).focus();
    await Promise.all(Array.from({ length: 4 }, () => page.keyboard.press("ArrowDown")));
    expect(await group.getByLabel("من", { exact: true }).inputValue()).toBe("17:00");
    await eventually(() => Promise.resolve(conflict_checks.length - checks_before)).toBe(1);
    await eventually(() => clash.innerText()).toContain(
      `القاعة 1 محجوزة يوم ${NATIVE_WEEKDAYS[SLOT_DAY]} 16:00–18:00 لمجموعة «لغة إنجليزية — المستوى الأول — مسائي».`,
    );
    expect(await clash.innerText()).toContain("تعارض في المواعيد — لا يمكن الحفظ حتى يُحل:");
    await page.waitForTimeout(SETTLED_MS);
    expect(conflict_checks.length - checks_before).toBe(1);
    expect(await group.locator(".slot").getAttribute("data-bad")).toBe("");
    expect(await group.getByRole("button", { name: "حفظ المجموعة" }).isDisabled()).toBe(true);
    // The dialog's body scrolls: each picture shows the clash box, at each size.
    for (const size of SIZES) {
      await page.setViewportSize(size);
      await clash.scrollIntoViewIfNeeded();
      await shoot(page, `group-dialog-clash-${size.width}x${size.height}`);
    }
    await page.setViewportSize(SIZES[0]);

    await group.getByLabel("القاعة", { exact: true }).selectOption({ label: "مختبر الحاسوب" });
    await eventually(() => clash.count()).toBe(0);
    await eventually(() => group.getByRole("button", { name: "حفظ المجموعة" }).isEnabled()).toBe(true);
    await group.getByRole("button", { name: "حفظ المجموعة" }).click();
    await eventually(() => toast()).toBe("حُفظت مجموعة «لغة إنجليزية — المستوى الأول — صباحي».");
    await eventually(() => page.locator("main tbody tr").count()).toBe(2);
    const first = page.locator("main tbody tr").filter({ hasText: "مسائي" });
    expect(await first.innerText()).toContain(`${WEEKDAYS[Math.min(SLOT_DAY, OTHER_DAY)]}، ${WEEKDAYS[Math.max(SLOT_DAY, OTHER_DAY)]}`);
    expect(await first.innerText()).toContain("250.000");
    await shoot_both(page, "catalog-groups");
  });

  it("opens a planned group for enrolment and completes another after its confirmation", async () => {
    const lists = (await bridgeResult(zuvo.server, "catalog_lists")) as { courses: Id[]; rooms: Id[]; instructors: Id[] };
    await bridgeResult(zuvo.server, "group_save", {
      input: {
        course_id: lists.courses[0].id, name: "الدفعة 3", pricing_type: "monthly", price: 250_000, capacity: 10, start_date: TODAY,
        instructor_id: lists.instructors[0].id, slots: [{ weekday: 6, start: "09:00", end: "11:00", room_id: lists.rooms[0].id }],
      },
    });
    await page.reload();
    const planned = page.locator("main tbody tr").filter({ hasText: "الدفعة 3" });
    await eventually(() => planned.innerText()).toContain("مخطط لها");
    await planned.getByRole("button", { name: "فتح للتسجيل" }).click();
    await eventually(() => toast()).toBe("المجموعة «الدفعة 3» الآن: مفتوحة.");
    await eventually(() => planned.innerText()).toContain("مفتوحة");

    const morning = page.locator("main tbody tr").filter({ hasText: "صباحي" });
    await morning.getByRole("button", { name: "إنهاء" }).click();
    const confirm = dialog(page, "إنهاء مجموعة «صباحي»؟");
    await eventually(() => confirm.isVisible()).toBe(true);
    await shoot_both(page, "group-complete-confirm");
    await confirm.getByRole("button", { name: "إنهاء المجموعة" }).click();
    await eventually(() => toast()).toBe("المجموعة «صباحي» الآن: انتهت.");
    await eventually(() => morning.innerText()).toContain("انتهت");
    expect(await morning.getByRole("button").count()).toBe(0);
  });

  it("draws the open groups' slots on the weekly timetable with today marked", async () => {
    await rail().getByRole("link", { name: "الجدول" }).click();
    await eventually(() => title()).toBe("الجدول الأسبوعي");
    // مسائي's two slots and الدفعة 3's Saturday slot; the completed group is not drawn.
    await eventually(() => page.locator(".tt__block").count()).toBe(3);
    const columns = page.locator(".tt__col");
    const column_of = (day: number) => columns.nth([6, 0, 1, 2, 3, 4].indexOf(day));
    // Times stand as isolated left-to-right runs.
    const block_text = (await column_of(SLOT_DAY).locator(".tt__block").innerText()).replace(/[\u2066\u2069]/g, "");
    expect(block_text).toContain("16:00–18:00 · القاعة 1");
    expect(await column_of(OTHER_DAY).locator(".tt__block").count()).toBe(1);
    if (center_now.getUTCDay() !== 5) {
      expect(await page.locator(".tt__day[data-today]").innerText()).toBe(`${WEEKDAYS[SLOT_DAY]} · اليوم`);
      expect(await column_of(SLOT_DAY).getAttribute("data-today")).toBe("");
    }
    await shoot_both(page, "timetable");
    await page.getByRole("group", { name: "عرض" }).getByRole("button", { name: "حسب القاعة" }).click();
    await page.getByRole("group", { name: "القاعة" }).getByRole("button", { name: "مختبر الحاسوب" }).click();
    await eventually(() => page.locator(".tt__block").count()).toBe(0);
    await shoot_both(page, "timetable-room");
  });

  it("adds a bank account with its opening balance and transfers to the cash box", async () => {
    await rail().getByRole("link", { name: "المالية" }).click();
    await eventually(() => title()).toBe("المالية");
    await page.getByText("لا توجد إيصالات في").waitFor();
    await shoot_both(page, "finance-receipts");
    await page.getByRole("tab", { name: "الخزينة والمصارف" }).click();
    await page.getByRole("button", { name: "حساب مصرفي جديد" }).click();
    const account = dialog(page, "حساب مصرفي جديد");
    await account.getByLabel("اسم الحساب", { exact: true }).fill("مصرف الجمهورية — حساب المركز");
    await account.getByLabel(/^المصرف/).fill("مصرف الجمهورية");
    await account.getByLabel(/^آخر أرقام الحساب/).pressSequentially("1234-5678 9012");
    expect(await account.getByLabel(/^آخر أرقام الحساب/).inputValue()).toBe("678 9012");
    await shoot_both(page, "account-dialog");
    await account.getByRole("button", { name: "حفظ" }).click();
    await eventually(() => toast()).toBe("حُفظ «مصرف الجمهورية — حساب المركز».");
    const card = page.locator(".acct").filter({ hasText: "مصرف الجمهورية — حساب المركز" });
    await eventually(() => card.innerText()).toContain("مصرف الجمهورية · •••• 9012");

    await card.getByRole("button", { name: "رصيد البداية" }).click();
    const opening = dialog(page, "رصيد البداية — مصرف الجمهورية — حساب المركز");
    await opening.getByLabel("المبلغ", { exact: true }).fill("5000");
    await shoot_both(page, "opening-dialog");
    await opening.getByRole("button", { name: "تسجيل" }).click();
    await eventually(() => toast()).toBe("سُجّل رصيد البداية.");
    await eventually(() => card.getByRole("button", { name: "رصيد البداية" }).count()).toBe(0);
    expect(await card.innerText()).toContain("5,000.000");

    await page.getByRole("button", { name: "تحويل بين الحسابات" }).click();
    const transfer = dialog(page, "تحويل بين الحسابات");
    await transfer.getByLabel("المبلغ", { exact: true }).fill("1000");
    await transfer.getByRole("button", { name: "تسجيل التحويل" }).click();
    // From the (empty) cash box: stopped on the screen.
    await eventually(() => transfer.getByRole("alert").allTextContents()).toEqual(["في الخزينة 0.000 د.ل فقط."]);
    await transfer.getByLabel("من", { exact: true }).selectOption({ label: "مصرف الجمهورية — حساب المركز (5,000.000)" });
    await transfer.getByLabel("إلى", { exact: true }).selectOption({ label: "الخزينة" });
    await transfer.getByLabel(/^ملاحظة/).fill("سحب لمصروفات الأسبوع");
    await shoot_both(page, "transfer-dialog");
    await transfer.getByRole("button", { name: "تسجيل التحويل" }).click();
    await eventually(() => toast()).toBe("حُوّل 1,000.000 د.ل من مصرف الجمهورية — حساب المركز إلى الخزينة.");
    await eventually(() => page.locator(".fin__totals dd").first().innerText()).toBe("1,000.000");
    expect(await page.locator("main tbody tr").innerText()).toContain("سحب لمصروفات الأسبوع");
    await shoot_both(page, "finance-accounts");
  });

  let serial = "";
  it("records an expense from the cash box with a new category and prints its voucher", async () => {
    await page.getByRole("tab", { name: "المصروفات" }).click();
    await page.getByText("لا مصروفات في هذه الفترة").waitFor();
    await shoot_both(page, "finance-expenses-empty");
    await page.locator(".fin__bar").getByRole("button", { name: "تسجيل مصروف" }).click();
    const form = dialog(page, "تسجيل مصروف");
    await form.getByRole("button", { name: "حفظ وإصدار السند" }).click();
    expect(await form.getByRole("alert").allTextContents()).toEqual(["اختر البند.", "اكتب المبلغ."]);
    await form.getByLabel("البند", { exact: true }).selectOption({ label: "+ بند جديد…" });
    await form.getByPlaceholder("اسم البند، مثل «مياه شرب»").fill("مياه شرب");
    await shoot_both(page, "expense-dialog-category");
    await form.getByRole("button", { name: "إضافة" }).click();
    await eventually(() => form.getByLabel("البند", { exact: true }).locator("option:checked").textContent()).toBe("مياه شرب");
    await form.getByLabel("المبلغ", { exact: true }).fill("125.5");
    await form.getByLabel(/^المستفيد/).fill("شركة المياه");
    await shoot_both(page, "expense-dialog");
    await form.getByLabel(/^المستفيد/).press("Enter");

    const voucher = dialog(page, /^سند مصروف /);
    await eventually(() => voucher.isVisible()).toBe(true);
    serial = ((await voucher.getByRole("heading").textContent()) ?? "").replace("سند مصروف ", "");
    expect(serial).toBe("E-A-000001");
    expect(await toast()).toBe(`سُجّل المصروف بسند ${serial}.`);
    await shoot_both(page, "expense-voucher");
    const printed = await print_to_pdf(page, "expense-voucher");
    expect(printed.pages).toBe(1);
    expect(printed.text).toContain(serial);
    expect(printed.text).toContain("125.500");
    await voucher.locator(".zv-dialog__foot").getByRole("button", { name: "إغلاق" }).click();
    await eventually(() => page.locator(".fin__totals dd").innerText()).toBe("125.500 د.ل");
    await shoot_both(page, "finance-expenses");
  });

  it("lets the accountant reverse the expense with the manager's approval", async () => {
    await bridgeResult(zuvo.server, "auth_login", { username: ACCOUNTANT.username, password: ACCOUNTANT.password });
    await page.reload();
    await eventually(() => rail().innerText()).toContain(ACCOUNTANT.full_name);
    await page.getByRole("tab", { name: "المصروفات" }).click();
    await page.getByRole("button", { name: `عكس المصروف ${serial}` }).click();
    const approval = await approve(page, "not-the-password");
    await eventually(() => fieldErrors(page, "كلمة مرور المدير")).toEqual(["اسم المستخدم أو كلمة المرور غير صحيحة."]);
    expect(await approval.locator(".approval__summary").innerText()).toBe(
      `عكس المصروف ${serial} (مياه شرب، 125.500 د.ل). يبقى السند ظاهراً ومعلَّماً «معكوس»، ويُعاد المبلغ إلى الخزينة.`,
    );
    await shoot_both(page, "expense-reverse-approval");
    await approve(page);
    await eventually(() => toast()).toBe(`عُكس المصروف ${serial}. يبقى السند ظاهراً ومعلَّماً «معكوس».`);
    const row = page.locator("main tbody tr").filter({ hasText: serial });
    await eventually(() => row.getAttribute("class")).toBe("is-reversed");
    expect(await row.innerText()).toContain("معكوس");
    expect(await page.locator(".fin__totals dd").innerText()).toBe("0.000 د.ل");
    await row.getByRole("button", { name: `طباعة السند ${serial}` }).click();
    const voucher = dialog(page, `سند مصروف ${serial}`);
    await eventually(() => voucher.locator(".doc__void").textContent()).toBe("معكوس");
    await shoot_both(page, "expense-voucher-reversed");
    await page.keyboard.press("Escape");
  });

  it("closes the day with a shortage and a note, sees it locked, and reopens it with approval", async () => {
    await page.getByRole("tab", { name: "إقفال الخزينة" }).click();
    await page.getByText("عدّ النقدية الموجودة فعلاً").waitFor();
    expect(await page.locator(".close .zv-sum").innerText()).toMatch(/المفترض في الخزينة\s+1,000\.000/);
    await page.getByLabel("المبلغ المعدود", { exact: true }).fill("950");
    await eventually(() => page.locator(".close__diff").innerText()).toBe("عجز 50.000 د.ل");
    const close = page.getByRole("button", { name: "إقفال خزينة اليوم" });
    expect(await close.isDisabled()).toBe(true);
    await page.getByLabel(/^سبب الفرق/).fill("باقي لم يُرجع لطالب");
    await shoot_both(page, "cash-close");
    await close.click();
    await eventually(() => toast()).toBe(`أُقفلت الخزينة ليوم ${TODAY_DMY}.`);
    await page.getByText("هذا اليوم مُقفل").waitFor();
    expect(await page.locator(".close__state").innerText()).toContain("عجز 50.000");
    expect((await page.locator(".close__lock").innerText()).trim()).toBe(`الأيام المقفلة: حتى ${TODAY_DMY}.`);
    await shoot_both(page, "cash-close-closed");

    await page.getByRole("button", { name: "إعادة فتح اليوم للتصحيح" }).click();
    const approval = dialog(page, "موافقة المدير");
    await eventually(() => approval.isVisible()).toBe(true);
    expect(await approval.locator(".approval__summary").innerText()).toContain(`إعادة فتح يوم ${TODAY_DMY} لتصحيح حركة فيه.`);
    await shoot_both(page, "cash-reopen-approval");
    await approve(page);
    await eventually(() => toast()).toBe(`أُعيد فتح يوم ${TODAY_DMY} للتصحيح. سيُقفل مجدداً عند إقفاله.`);
    await page.getByText("عدّ النقدية الموجودة فعلاً").waitFor();
    // The day's own shortage entry counts in none of its figures: the same cash is expected again.
    expect(await page.locator(".close .zv-sum").innerText()).toMatch(/المفترض في الخزينة\s+1,000\.000/);
  });

  it("lists the day's receipts, totals the valid ones by method and stamps a voided one", async () => {
    await bridgeResult(zuvo.server, "auth_login", { username: MANAGER.username, password: MANAGER.password });
    const student = ((await bridgeResult(zuvo.server, "student_create", { input: { full_name: "منى خليفة الزروق", phone: "0913456789" } })) as { student: Id }).student;
    const pay = async (amount: number, method: "cash" | "transfer") =>
      (await bridgeResult(zuvo.server, "payment_commit", {
        input: { student_id: student.id, amount, method, ...(method === "transfer" ? { transfer_ref: "TR-5521" } : {}) },
      })) as Id;
    await pay(50_000, "cash");
    await pay(20_500, "transfer");
    const voided = await pay(10_000, "cash");
    await bridgeResult(zuvo.server, "receipt_void", {
      id: voided.id,
      approval: null,
    });

    await page.reload();
    await eventually(() => title()).toBe("المالية");
    await page.getByRole("tab", { name: "الإيصالات" }).click();
    await eventually(() => page.locator(".zv-stub").count()).toBe(3);
    expect(await page.locator(".fin__totals").innerText()).toMatch(/كاش\s+50\.000\s+تحويل\s+20\.500\s+الإجمالي\s+70\.500/);
    expect(await page.locator(".zv-stub--void").count()).toBe(1);
    expect(await page.locator(".zv-stub--void").innerText()).toContain("ملغى");
    await shoot_both(page, "finance-receipts-day");
  });
});
