// The screens at the window's two allowed extremes, the restored size (1366 by 768) and the minimum
// (1100 by 680). The start-up screens: every wizard step keeps its action in view, errors and
// warnings included, the sign-in form fits without scrolling, and long names keep to one line in the
// rail. A busy centre: every screen and tab fits across with each row's actions whole, times across
// noon read in order, the timetable holds its headers while a crowded week scrolls and gives the
// rooms of its one-room view a row of their own, the enrolment keeps each group's hours on one line,
// the group dialog says by its save button why saving is held, and a from and to pair stays level
// when one of them is refused. Each size keeps a picture of every screen.
import { afterAll, beforeAll, describe, expect, it } from "vitest";
import type { Locator, Page } from "playwright-core";
import { SIZES, type Id } from "./support/pages";
import { bridgeResult, centerToday, eventually, MANAGER, openPage, setUpCenter, shoot, withZuvo, type ZuvoServer } from "./support/zuvo";

/** The whole box lies inside the window, and a click at its centre reaches the element itself. */
async function reachable(page: Page, target: Locator): Promise<boolean> {
  const box = await target.boundingBox();
  const view = page.viewportSize()!;
  if (!box || box.y < 0 || box.x < 0 || box.y + box.height > view.height || box.x + box.width > view.width) return false;
  return target.evaluate((element, [x, y]) => {
    const hit = document.elementFromPoint(x, y);
    return hit !== null && (hit === element || element.contains(hit));
  }, [box.x + box.width / 2, box.y + box.height / 2] as const);
}

const page_scrolls = (page: Page) =>
  page.evaluate(() => document.scrollingElement!.scrollHeight > window.innerHeight || document.scrollingElement!.scrollWidth > window.innerWidth);

describe.each(SIZES)("the start-up screens at $width × $height", (size) => {
  const tag = `${size.width}x${size.height}`;
  const zuvo = withZuvo();

  it("keeps each wizard step's action in view, with its errors and warnings shown", async () => {
    const { page, problems } = await openPage(zuvo.browser, zuvo.server);
    await page.setViewportSize(size);
    const next = page.getByRole("button", { name: "التالي" });
    await eventually(() => next.isEnabled()).toBe(true);
    expect(await reachable(page, next)).toBe(true);

    // Every check of the identity step fails at once, and the colour is too light.
    await page.getByLabel("اسم المركز").fill("م");
    await page.getByLabel("المدينة").fill("");
    await page.getByLabel("هاتف المركز (اختياري)").fill("12");
    await next.click();
    await eventually(() => page.locator(".setup__card .zv-field__error").count()).toBe(3);
    await page.getByLabel("لون مخصّص").fill("#f0e0a0");
    expect(await page.locator(".brand__warn").isVisible()).toBe(true);
    expect(await reachable(page, next)).toBe(true);
    await shoot(page, `wizard-1-identity-errors-${tag}`);

    await page.getByRole("radio", { name: "أزرق" }).click();
    await page.getByLabel("اسم المركز").fill("مركز النور للتدريب");
    await page.getByLabel("المدينة").fill("طرابلس");
    await page.getByLabel("هاتف المركز (اختياري)").fill("");
    await next.click();

    const create = page.getByRole("button", { name: "إنشاء الحساب" });
    await eventually(() => create.isVisible()).toBe(true);
    await page.getByLabel("اسم المستخدم").fill("x");
    await page.getByLabel("كلمة المرور", { exact: true }).fill("short");
    await page.getByLabel("تأكيد كلمة المرور").fill("other");
    expect(await reachable(page, create)).toBe(true);
    await shoot(page, `wizard-2-manager-errors-${tag}`);

    await page.getByLabel("الاسم الكامل").fill(MANAGER.full_name);
    await page.getByLabel("اسم المستخدم").fill(MANAGER.username);
    await page.getByLabel("كلمة المرور", { exact: true }).fill(MANAGER.password);
    await page.getByLabel("تأكيد كلمة المرور").fill(MANAGER.password);
    await create.click();

    const start = page.getByRole("button", { name: "ابدأ استخدام زُوفُو" });
    await eventually(() => page.getByRole("list", { name: "فحص الجهاز" }).locator("li.check").count()).toBe(4);
    expect(await reachable(page, start)).toBe(true);
    expect(await reachable(page, page.getByRole("button", { name: "إعادة الفحص" }))).toBe(true);
    await shoot(page, `wizard-3-device-check-${tag}`);
    expect(problems).toEqual([]);
  });

  it("fits the sign-in form with its error in the window, the centre's name clear of the version line", async () => {
    // Behind the first run (done here through the bridge when the test above stopped short of it).
    if (((await bridgeResult(zuvo.server, "app_info")) as { needs_setup: boolean }).needs_setup) await setUpCenter(zuvo.server);
    await bridgeResult(zuvo.server, "auth_logout");
    const { page, problems } = await openPage(zuvo.browser, zuvo.server);
    await page.setViewportSize(size);
    await page.getByLabel("اسم المستخدم").fill(MANAGER.username);
    await page.getByLabel("كلمة المرور").fill("not-the-password");
    await page.getByRole("button", { name: "دخول" }).click();
    await eventually(() => page.getByRole("alert").textContent()).toBe("اسم المستخدم أو كلمة المرور غير صحيحة.");
    await shoot(page, `sign-in-refused-${tag}`);

    expect(await page_scrolls(page)).toBe(false);
    const center = (await page.locator(".gate__center").boundingBox())!;
    const version = (await page.locator(".gate__ver").boundingBox())!;
    expect(center.y + center.height).toBeLessThanOrEqual(version.y);
    expect(await reachable(page, page.getByRole("button", { name: "دخول" }))).toBe(true);
    expect(problems).toEqual([]);
  });

  it("keeps long names on one line in the rail, whole on hover, with the sign-out arrow mirrored", async () => {
    const long_center = "مركز النور للتدريب والتأهيل المهني وتنمية المهارات الإدارية والتقنية";
    const long_user = { full_name: "عبد الرحمن بن محمد بن عبد الله الورفلي الطرابلسي", username: "abdulrahman", password: "Long-Name-2026" };
    await bridgeResult(zuvo.server, "auth_login", { username: MANAGER.username, password: MANAGER.password });
    await bridgeResult(zuvo.server, "center_save", { patch: { name: long_center } });
    await bridgeResult(zuvo.server, "staff_save", { input: { ...long_user, role: "manager" } });
    await bridgeResult(zuvo.server, "auth_login", { username: long_user.username, password: long_user.password });
    const { page, problems } = await openPage(zuvo.browser, zuvo.server);
    await page.setViewportSize(size);
    const rail = page.getByRole("complementary", { name: "القائمة الرئيسية" });
    await eventually(() => rail.locator(".rail__me strong").textContent()).toBe(long_user.full_name);
    await eventually(() => rail.locator(".rail__brand strong").textContent()).toBe(long_center);
    await shoot(page, `shell-long-names-${tag}`);

    for (const [selector, whole] of [[".rail__brand strong", long_center], [".rail__me strong", long_user.full_name]]) {
      const line = rail.locator(selector);
      expect(await line.getAttribute("title"), selector).toBe(whole);
      const shape = await line.evaluate((el) => ({
        lines: Math.round(el.getBoundingClientRect().height / parseFloat(getComputedStyle(el).lineHeight)),
        cut: el.scrollWidth > el.clientWidth,
        overflow: getComputedStyle(el).textOverflow,
      }));
      expect(shape, selector).toEqual({ lines: 1, cut: true, overflow: "ellipsis" });
    }
    const sign_out = rail.getByRole("button", { name: "تسجيل الخروج" }).locator("svg");
    expect(await sign_out.evaluate((el) => getComputedStyle(el).transform)).toBe("matrix(-1, 0, 0, 1, 0, 0)");
    expect(problems).toEqual([]);
  });
});

// ------------------------------------------------------------------------------------------------
// A busy centre on the 12-hour clock: long names, large prices, groups across noon, eight groups
// at one hour on Sunday, and more than a page of the activity log.

const TEACHERS = [
  "عبد الرحمن محمد الطرابلسي", "فاطمة الزهراء بن علي", "محمد الأمين المصراتي", "نورا سالم الفيتوري",
  "خالد عمر الزنتاني", "سعاد إبراهيم الغرياني", "أحمد مفتاح الورفلي", "هدى عبد السلام الترهوني",
];

/** A course of each pricing, eight rooms and teachers, and the groups: eight of them on Sunday at 16:00. */
async function fill_busy_center(server: ZuvoServer): Promise<{ student: string; teacher: string }> {
  await setUpCenter(server, { name: "مركز النور للتدريب والتأهيل المهني", city: "طرابلس", accent_primary: "#1f4fa3" });
  await bridgeResult(server, "prefs_set", { patch: { time_format: "12h" } });
  const id = async (command: string, input: Record<string, unknown>) => ((await bridgeResult(server, command, { input })) as Id).id;
  const monthly = await id("course_save", { name: "لغة إنجليزية — المحادثة المتقدمة للكبار", pricing_type: "monthly", default_price: 1_250_000 });
  const fixed = await id("course_save", { name: "الرخصة الدولية لقيادة الحاسوب ICDL", pricing_type: "fixed", default_price: 12_500_000 });
  const rooms: string[] = [];
  const teachers: string[] = [];
  for (let n = 0; n < 8; n++) {
    rooms.push(await id("room_save", { name: `قاعة التدريب رقم ${n + 1}`, capacity: 30 }));
    teachers.push(await id("instructor_save", { full_name: TEACHERS[n], phone: `092123450${n}`, default_pay_rule: { kind: "percent_collected", percent_bp: 3000 } }));
  }
  const group = (n: number, fields: Record<string, unknown>) =>
    id("group_save", {
      course_id: n % 2 ? fixed : monthly, name: `المسائية — الدفعة ${n + 1}`, pricing_type: n % 2 ? "fixed" : "monthly",
      price: n % 2 ? 12_500_000 : 1_250_000, capacity: 25, start_date: centerToday(), instructor_id: teachers[n], status: "open", ...fields,
    });
  let first = "";
  for (let n = 0; n < 8; n++) {
    const made = await group(n, { slots: [{ weekday: 0, start: "16:00", end: "18:00", room_id: rooms[n] }] });
    first ||= made;
  }
  // Across noon, and a planned group, with a long name.
  await group(0, { name: "الصباحية — مجموعة السبت والإثنين والأربعاء", slots: [1, 3, 6].map((weekday) => ({ weekday, start: "10:00", end: "12:00", room_id: rooms[0] })) });
  await group(1, { name: "الظهيرة", status: "planned", slots: [{ weekday: 2, start: "11:30", end: "13:00", room_id: rooms[1] }] });

  // A student with an enrolment, a receipt and credit left, and enough students for a long list and
  // more than a page of the log.
  const student = ((await bridgeResult(server, "student_create", { input: { full_name: "عبد الله محمد سالم الورفلي", phone: "0912345678" } })) as { student: Id }).student.id;
  await bridgeResult(server, "enroll_commit", {
    input: { student_id: student, group_id: first, plan: "full", fee_items: [], first_payment: { amount: 1_500_000, method: "cash" } }, approval: null,
  });
  for (let n = 0; n < 100; n++) await bridgeResult(server, "student_create", { input: { full_name: `طالب تجريبي رقم ${n + 1}`, phone: `09133${String(n).padStart(5, "0")}` } });
  await bridgeResult(server, "expense_create", { input: { category_id: "ec-rent", amount: 1_250_500, method: "cash", paid_to: "مالك المبنى", date: centerToday() } });
  return { student, teacher: teachers[0] };
}

/** The characters of an element as drawn, left to right, with the number of lines they stand on. */
function drawn(target: Locator): Promise<{ text: string; lines: number }> {
  return target.evaluate((element) => {
    const glyphs: Array<{ char: string; x: number; y: number }> = [];
    const walker = document.createTreeWalker(element, NodeFilter.SHOW_TEXT);
    for (let node = walker.nextNode(); node; node = walker.nextNode()) {
      const text = node.textContent ?? "";
      for (let i = 0; i < text.length; i++) {
        if (/[\s\u200e\u200f\u2066-\u2069]/.test(text[i])) continue;
        const range = document.createRange();
        range.setStart(node, i);
        range.setEnd(node, i + 1);
        const box = range.getBoundingClientRect();
        glyphs.push({ char: text[i], x: box.left + box.width / 2, y: Math.round(box.top + box.height / 2) });
      }
    }
    const line = (glyph: { y: number }) => Math.round(glyph.y / 4);
    const lines = new Set(glyphs.map(line)).size;
    return { text: glyphs.sort((a, b) => line(a) - line(b) || a.x - b.x).map((glyph) => glyph.char).join(""), lines };
  });
}

/** The work area's own box: nothing of a screen may reach past it, across. */
async function fits_work_area(page: Page): Promise<string[]> {
  return page.evaluate(() => {
    const work = document.querySelector<HTMLElement>(".work")!;
    const bounds = work.getBoundingClientRect();
    const out: string[] = [];
    if (document.documentElement.scrollWidth > window.innerWidth) out.push(`the page is ${document.documentElement.scrollWidth}px wide`);
    if (work.scrollWidth > work.clientWidth + 1) out.push(`the work area holds ${work.scrollWidth}px in ${work.clientWidth}px`);
    // Every row action lies inside the work area, whole.
    for (const button of work.querySelectorAll<HTMLElement>(".row-actions button")) {
      const box = button.getBoundingClientRect();
      if (box.width === 0) continue;
      if (box.left < bounds.left - 0.5 || box.right > bounds.right + 0.5 || button.scrollWidth > button.clientWidth + 1) {
        out.push(`row action "${button.textContent || button.getAttribute("aria-label")}" at ${Math.round(box.left)}–${Math.round(box.right)}`);
      }
    }
    return out;
  });
}

describe("a busy centre at the window's two sizes", () => {
  const zuvo = withZuvo();
  let page: Page;
  let problems: string[];
  let ids: { student: string; teacher: string };

  beforeAll(async () => {
    ids = await fill_busy_center(zuvo.server);
    ({ page, problems } = await openPage(zuvo.browser, zuvo.server));
    await page.locator("main#main h1").waitFor();
  });

  afterAll(() => {
    expect(problems).toEqual([]);
  });

  /** Goes to a screen and waits until its reads are in and drawn. */
  const go = async (hash: string) => {
    await page.evaluate((to) => (location.hash = to), hash);
    await settle();
    await page.locator("main#main h1").waitFor();
  };
  const settle = async () => {
    await page.waitForLoadState("networkidle");
    await page.evaluate(() => new Promise((drawn) => requestAnimationFrame(() => requestAnimationFrame(drawn))));
  };

  it("fits every screen and every tab across, with each row's actions whole in view", async () => {
    const reports = ["daily_cash", "income_expense", "profit_by_group", "balances", "dues_ageing", "enrollments", "instructor_dues"];
    const screens = [
      "#/", "#/students", `#/students/${ids.student}`, `#/enroll?student=${ids.student}`, "#/catalog", "#/schedule", "#/finance",
      "#/instructors", `#/instructors/${ids.teacher}`, "#/reports", ...reports.map((kind) => `#/reports/${kind}`), "#/settings",
    ];
    const misfits: string[] = [];
    for (const size of SIZES) {
      await page.setViewportSize(size);
      for (const screen of screens) {
        await go(screen);
        const tabs = page.locator("main#main [role=tab]");
        const count = await tabs.count();
        for (let tab = 0; tab <= count; tab++) {
          if (tab > 0) {
            await tabs.nth(tab - 1).click();
            await settle();
          }
          const where = `${screen}${tab > 0 ? ` (${await tabs.nth(tab - 1).innerText()})` : ""} at ${size.width}`;
          misfits.push(...(await fits_work_area(page)).map((misfit) => `${where}: ${misfit}`));
          const name = screen.replace(/^#\//, "").replace(/[/?=]/g, "-").replace(/-[0-9a-f-]{20,}/, "-one") || "home";
          await shoot(page, `busy-${name}${tab > 0 ? `-tab${tab}` : ""}-${size.width}x${size.height}`);
        }
      }
    }
    expect(misfits).toEqual([]);
  }, 240_000);

  it("shows the groups with their times across noon in reading order, and every action of a row", async () => {
    for (const size of SIZES) {
      await page.setViewportSize(size);
      await go("#/catalog");
      // The list draws only the rows in view: the group is near its end.
      await page.locator(".work").evaluate((work) => work.scrollTo({ top: work.scrollHeight, behavior: "instant" }));
      const row = page.locator("main tbody tr", { hasText: "الصباحية" });
      const times = row.locator("td").nth(1).locator(".num");
      expect(await drawn(times)).toEqual({ text: "10:00ص–12:00م", lines: 1 });
      await shoot(page, `busy-catalog-${size.width}x${size.height}`);
      const open_row = page.locator("main tbody tr", { hasText: "الدفعة 3" });
      for (const action of ["إنهاء", "إلغاء المجموعة"]) {
        const button = open_row.getByRole("button", { name: action });
        await button.scrollIntoViewIfNeeded();
        // The list draws the rows brought into view on the scroll that follows: asked at once, a click
        // may land on a row drawn a moment before.
        await eventually(() => reachable(page, button), `${action} at ${size.width}`).toBe(true);
      }
    }
    await page.setViewportSize(SIZES[0]);
  });

  it("holds the day headers and the hours in view while a crowded week scrolls, each day keeping its width", async () => {
    for (const size of SIZES) {
      await page.setViewportSize(size);
      await go("#/schedule");
      const grid = page.locator(".tt");
      // Eight on Sunday and the group across noon on three days; the planned group is not drawn.
      await eventually(() => page.locator(".tt__block").count()).toBe(11);
      const widths = await page.locator(".tt__col").evaluateAll((columns) => columns.map((column) => column.getBoundingClientRect().width));
      // Sunday holds eight lanes; no other day gives up its own two.
      expect(Math.min(...widths)).toBeGreaterThanOrEqual(128);
      expect(widths[1]).toBeGreaterThanOrEqual(8 * 64);
      await grid.evaluate((box) => box.scrollBy({ top: 400, left: -150, behavior: "instant" }));
      const held = await grid.evaluate((box) => {
        const frame = box.getBoundingClientRect();
        const day = box.querySelector(".tt__day")!.getBoundingClientRect();
        const hours = box.querySelector(".tt__hours")!.getBoundingClientRect();
        return { scrolled: box.scrollTop > 0 && box.scrollLeft < 0, day_top: Math.round(day.top - frame.top), hours_right: Math.round(frame.right - hours.right) };
      });
      // The frame's 1px border stands between its edge and the held cells.
      expect(held).toEqual({ scrolled: true, day_top: 1, hours_right: 1 });
      // Sunday's header, scrolled across beside the hours, is still at the top.
      expect(await reachable(page, page.locator(".tt__day").nth(1))).toBe(true);
      await shoot(page, `busy-timetable-scrolled-${size.width}x${size.height}`);
      const block = page.locator(".tt__col").nth(2).locator(".tt__block").first();
      expect(await block.getAttribute("title")).toContain("10:00\u00a0ص\u200e \u2013 12:00\u00a0م");
    }
    await page.setViewportSize(SIZES[0]);
  });

  it("shows the rooms of the one-room timetable in a row of their own, the title staying where it stands", async () => {
    for (const size of SIZES) {
      await page.setViewportSize(size);
      await go("#/schedule");
      const title_top = () => page.locator("main h1").evaluate((title) => title.getBoundingClientRect().top);
      const all_rooms = await title_top();
      await page.getByRole("group", { name: "عرض" }).getByRole("button", { name: "حسب القاعة" }).click();
      const rooms = page.getByRole("group", { name: "القاعة" });
      await eventually(() => rooms.getByRole("button").count()).toBe(8);
      expect(await title_top(), `${size.width}`).toBe(all_rooms);
      const [head, row] = await Promise.all([page.locator("main .page__head").boundingBox(), rooms.boundingBox()]);
      expect(row!.y, `${size.width}`).toBeGreaterThanOrEqual(head!.y + head!.height);
      await shoot(page, `busy-timetable-rooms-${size.width}x${size.height}`);
    }
    await page.setViewportSize(SIZES[0]);
  });

  it("keeps each group's hours on one line in the enrolment's list of groups", async () => {
    // Two mornings across noon: the days fill the narrow line up to the hours.
    const id = async (command: string, input: Record<string, unknown>) => ((await bridgeResult(zuvo.server, command, { input })) as Id).id;
    const room = await id("room_save", { name: "مختبر اللغات", capacity: 20 });
    const teacher = await id("instructor_save", { full_name: "سالم علي", phone: "0921234599", default_pay_rule: { kind: "percent_collected", percent_bp: 3000 } });
    const course = await id("course_save", { name: "محادثة", pricing_type: "fixed", default_price: 100_000 });
    await id("group_save", {
      course_id: course, name: "صباحي", pricing_type: "fixed", price: 100_000, capacity: 10, start_date: centerToday(), instructor_id: teacher, status: "open",
      slots: [0, 2].map((weekday) => ({ weekday, start: "10:00", end: "12:00", room_id: room })),
    });
    // A page of its own: the groups the other one holds were read moments ago.
    const fresh = await openPage(zuvo.browser, zuvo.server, `/#/enroll?student=${ids.student}`);
    for (const size of SIZES) {
      await fresh.page.setViewportSize(size);
      await eventually(() => fresh.page.locator(".grp").count()).toBe(10);
      await fresh.page.evaluate(() => document.fonts.ready);
      // The lines each time range (a left-to-right isolate) is drawn on, group by group.
      const lines = await fresh.page.locator(".grp__main small").evaluateAll((smalls) =>
        smalls.map((small) => {
          const text = small.textContent ?? "";
          const walker = document.createTreeWalker(small, NodeFilter.SHOW_TEXT);
          const tops = new Set<number>();
          for (let node = walker.nextNode(), offset = 0; node; offset += node.textContent!.length, node = walker.nextNode()) {
            const from = Math.max(text.indexOf("\u2066") - offset, 0);
            const to = Math.min(text.indexOf("\u2069") + 1 - offset, node.textContent!.length);
            if (from >= to) continue;
            const range = document.createRange();
            range.setStart(node, from);
            range.setEnd(node, to);
            for (const box of range.getClientRects()) if (box.width > 0) tops.add(Math.round(box.top));
          }
          return tops.size;
        }),
      );
      expect(lines.every((count) => count === 1), `${size.width}: ${lines.join(",")}`).toBe(true);
      await shoot(fresh.page, `busy-enroll-groups-${size.width}x${size.height}`);
    }
    await fresh.page.context().close();
    expect(fresh.problems).toEqual([]);
  });

  it("says by the held save button why a group with clashing slots cannot be saved", async () => {
    await page.setViewportSize(SIZES[0]);
    await go("#/catalog");
    await page.getByRole("button", { name: "فتح مجموعة" }).click();
    const form = page.locator("dialog[open]");
    await form.getByLabel("المدرّب", { exact: true }).selectOption({ label: TEACHERS[2] });
    await form.getByRole("button", { name: "إضافة موعد" }).click();
    await form.getByRole("button", { name: "إضافة موعد" }).click();
    await form.getByLabel("من", { exact: true }).nth(1).selectOption("17:00");
    await form.getByLabel("إلى", { exact: true }).nth(1).selectOption("19:00");
    const save = form.getByRole("button", { name: "حفظ المجموعة" });
    await eventually(() => save.isDisabled()).toBe(true);
    const held = form.getByRole("button", { name: "لا يمكن الحفظ: تعارض في المواعيد" });
    expect(await reachable(page, held)).toBe(true);
    expect(await reachable(page, save)).toBe(true);
    await shoot(page, "group-dialog-held-1366x768");
    await held.click();
    await eventually(() => reachable(page, form.locator(".clash"))).toBe(true);
    await shoot(page, "group-dialog-clash-shown-1366x768");
    await form.getByRole("button", { name: "إلغاء" }).click();
  });

  it("draws the activity log's count as 100+, the plus after the number", async () => {
    await go("#/settings");
    await page.getByRole("tab", { name: "سجل النشاط" }).click();
    const count = page.locator(".log__count");
    await eventually(() => count.innerText()).toBe("100+ عملية");
    // Left to right on the screen: the word (drawn right to left), then the number with its plus at its right.
    expect((await drawn(count)).text).toMatch(/100\+$/);
    await shoot(page, "busy-activity-log-1366x768");
  });

  it("keeps a from and to pair level when the one typed past the other is refused under its box", async () => {
    await page.setViewportSize(SIZES[1]);
    const places = [
      { screen: "#/reports/income_expense", ids: ["report-from", "report-to"] },
      { screen: "#/finance", tab: "المصروفات", ids: ["exp-from", "exp-to"] },
      { screen: "#/settings", tab: "سجل النشاط", range: "فترة محددة", ids: ["log-from", "log-to"] },
    ];
    for (const place of places) {
      await go(place.screen);
      if (place.tab) await page.getByRole("tab", { name: place.tab }).click();
      if (place.range) await page.getByRole("button", { name: place.range }).click();
      const [from, to] = place.ids.map((id) => page.locator(`#${id}`));
      for (const [field, day] of [[from, "01/01/2026"], [to, "01/06/2026"], [from, "01/07/2026"]] as const) {
        await field.fill(day);
        await page.keyboard.press("Tab");
      }
      await eventually(() => from.getAttribute("aria-invalid"), place.screen).toBe("true");
      const [from_box, to_box] = await Promise.all([from.boundingBox(), to.boundingBox()]);
      expect(Math.abs(from_box!.y - to_box!.y), place.screen).toBeLessThan(1);
      await shoot(page, `busy-range-refused-${place.ids[0]}-1100x680`);
    }
    await page.setViewportSize(SIZES[0]);
  });
});
