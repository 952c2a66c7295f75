// The reports as a manager reads them on a small centre: every report of the catalogue opened with
// its period, one printed on A4 (captured as PDF and read back), one exported to a workbook (read
// back with openpyxl) and its folder shown through a stand-in file manager that only records the
// call. Pictures of the catalogue and the sheets at the window's two sizes.
import { afterAll, beforeAll, describe, expect, it } from "vitest";
import type { Page } from "playwright-core";
import { fake_file_manager, last_toast, print_to_pdf, run, screen_title, shoot_both, type FileManager } from "./support/pages";
import { bridgeResult, eventually, openPage, setUpCenter, startZuvo, launchBrowser, type ZuvoServer } from "./support/zuvo";
import type { Browser } from "playwright-core";

interface Id {
  id: string;
}

const center_day = (days = 0) => new Date(Date.now() + 7_200_000 + days * 86_400_000).toISOString().slice(0, 10);
const day_first = (iso: string) => iso.split("-").reverse().join("/");

/** The catalogue as the manager sees it: section, report name, period fields. */
const CATALOG: ReadonlyArray<readonly [string, string, readonly string[]]> = [
  ["daily_cash", "تقرير الخزينة اليومي", ["اليوم"]],
  ["voided_receipts", "الإيصالات الملغاة", ["من", "إلى"]],
  ["income_expense", "الإيرادات والمصروفات", ["من", "إلى"]],
  ["profit_by_group", "الربح حسب المجموعة", ["من", "إلى"]],
  ["expenses_by_category", "المصروفات حسب البند", ["من", "إلى"]],
  ["fee_items_income", "إيرادات الرسوم الإضافية", ["من", "إلى"]],
  ["discounts", "الخصومات الممنوحة", ["من", "إلى"]],
  ["refunds", "الاسترجاعات", ["من", "إلى"]],
  ["balances", "الأرصدة", []],
  ["dues_ageing", "المستحقات المتأخرة", []],
  ["unpaid_months", "الرسوم الشهرية غير المدفوعة", []],
  ["enrollments", "التسجيلات", ["من", "إلى"]],
  ["instructor_dues", "المستحقات والأجور", []],
];

describe("the reports", () => {
  let server: ZuvoServer;
  let browser: Browser;
  let desktop: FileManager;
  let page: Page;
  let problems: string[];

  beforeAll(async () => {
    desktop = await fake_file_manager();
    [server, browser] = await Promise.all([startZuvo(desktop.env), launchBrowser()]);
    await setUpCenter(server);
    const student = (await bridgeResult(server, "student_create", { input: { full_name: "سالم علي الورفلي", phone: "0912345678" } })) as { student: Id };
    await bridgeResult(server, "payment_commit", { input: { student_id: student.student.id, amount: 120_000, method: "cash" } });
    await bridgeResult(server, "expense_create", { input: { category_id: "ec-rent", amount: 75_500, method: "cash", paid_to: "المالك", date: center_day() } });
    ({ page, problems } = await openPage(browser, server, "/#/reports"));
  });

  afterAll(async () => {
    await browser?.close();
    await server?.stop();
    expect(problems).toEqual([]);
  });

  it("opens every report of the catalogue with its period", async () => {
    await eventually(() => page.locator("a.report").count()).toBe(13);
    expect(await page.locator(".reports .section-title").allInnerTexts()).toEqual(["يومية", "مالية", "الطلاب", "المدرّبون والموظفون"]);
    await shoot_both(page, "reports-catalogue");
    for (const [kind, name, fields] of CATALOG) {
      await page.locator("a.report", { hasText: name }).click();
      await eventually(() => Promise.resolve(page.url())).toContain(`/reports/${kind}`);
      await eventually(() => screen_title(page)).toBe(name);
      const sheet = page.locator("article.report-sheet");
      await eventually(() => sheet.locator("h2").textContent(), kind).toBe(name);
      expect(await page.locator(".report-params label").allInnerTexts(), kind).toEqual(fields);
      expect(await sheet.locator(".report-sheet__foot").innerText()).toBe(`أُعدّ في ${day_first(center_day())} · زُوفُو`);
      if (kind === "daily_cash" || kind === "income_expense" || kind === "unpaid_months") await shoot_both(page, `report-${kind}`);
      await page.locator("a.back").click();
      await eventually(() => screen_title(page)).toBe("التقارير");
    }
  });

  it("runs a range report for a span typed in, and prints it alone on A4", async () => {
    await page.locator("a.report", { hasText: "الإيرادات والمصروفات" }).click();
    const sheet = page.locator("article.report-sheet");
    await eventually(() => sheet.locator(".report-sheet__head p").innerText()).toMatch(/^(من|يوم) /);
    const from = center_day(-40);
    await page.getByLabel("من", { exact: true }).fill(day_first(from));
    await page.getByLabel("من", { exact: true }).press("Tab");
    await eventually(() => sheet.locator(".report-sheet__head p").innerText()).toBe(`من ${day_first(from)} إلى ${day_first(center_day())}`);
    expect(await sheet.locator("tfoot").innerText()).toContain("المجموع");
    expect(await sheet.innerText()).toContain("-75.500");

    // The page's print button: the engine's print dialog stands in for a counter of calls.
    await page.evaluate(() => {
      const count = window as unknown as { printed: number };
      count.printed = 0;
      window.print = () => void count.printed++;
    });
    await page.getByRole("button", { name: "طباعة A4" }).click();
    expect(await page.evaluate(() => (window as unknown as { printed: number }).printed)).toBe(1);
    const printed = await print_to_pdf(page, "report-income-expense");
    expect(printed.pages).toBe(1);
    expect(printed.text).toContain(`${day_first(from)}`);
    expect(printed.text).toContain("75.500");
    // Only the sheet prints: neither the rail nor the parameter bar nor the buttons.
    expect(printed.text).not.toContain("Excel");
    const size = await run("pdfinfo", ["test-results/report-income-expense.pdf"]);
    expect(size).toMatch(/Page size:.*\(A4\)/);
  });

  let saved = "";
  it("exports the report to a workbook and shows its folder", async () => {
    await page.getByRole("button", { name: "Excel" }).click();
    await eventually(() => last_toast(page)).toBe("صُدّر التقرير إلى ملف Excel.");
    saved = await page.locator(".report-exported .ltr").innerText();
    expect(saved.startsWith(`${desktop.profile}/Documents/Zuvo Exports/تقرير-الإيرادات-والمصروفات-${center_day()}-`)).toBe(true);
    await shoot_both(page, "report-exported");
    const cells = JSON.parse(
      await run("/usr/bin/python3", [
        "-c",
        "import json,sys,openpyxl\nws=openpyxl.load_workbook(sys.argv[1]).active\nprint(json.dumps({'rtl': ws.sheet_view.rightToLeft, 'rows': [list(r) for r in ws.iter_rows(values_only=True)]}, ensure_ascii=False))",
        saved,
      ]),
    ) as { rtl: boolean; rows: unknown[][] };
    expect(cells.rtl).toBe(true);
    expect(cells.rows[0][0]).toBe("الإيرادات والمصروفات");
    expect(cells.rows.some((row) => row[0] === "المجموع")).toBe(true);
    expect(cells.rows.some((row) => row.includes(-75_500) || row.includes(-75.5))).toBe(true);

    await page.getByRole("button", { name: "فتح المجلد" }).click();
    await eventually(() => desktop.calls()).toEqual([[`${desktop.profile}/Documents/Zuvo Exports`]]);
  });
});

describe("a report longer than its first rows", () => {
  const ACCOUNTS = 130;
  let server: ZuvoServer;
  let browser: Browser;
  let page: Page;
  let problems: string[];
  const workers: string[] = [];

  beforeAll(async () => {
    [server, browser] = await Promise.all([startZuvo(), launchBrowser()]);
    await setUpCenter(server);
    // The daily cash report has a row for each money account: more than the sheet asks for first.
    for (let i = 1; i <= ACCOUNTS; i++) await bridgeResult(server, "money_account_save", { input: { kind: "cash", name: `خزينة فرعية ${i}` } });
    ({ page, problems } = await openPage(browser, server, "/#/reports", (p) => Promise.resolve(p.on("worker", (worker) => workers.push(worker.url())))));
  });

  afterAll(async () => {
    await browser?.close();
    await server?.stop();
    expect(problems).toEqual([]);
  });

  it("reads every row off the page's thread, scrolls to the last one and prints them all", async () => {
    await page.locator("a.report", { hasText: "تقرير الخزينة اليومي" }).click();
    const sheet = page.locator("article.report-sheet");
    await eventually(() => sheet.locator(".report-table tbody tr:not(.vrows__pad)").count()).toBeGreaterThan(5);
    const print = page.getByRole("button", { name: "طباعة A4" });
    await eventually(() => print.isEnabled()).toBe(true);
    // The page's own worker, under the page's content policy (a refused one would be in `problems`).
    expect(workers).toHaveLength(1);
    expect(new URL(workers[0]).origin).toBe(new URL(server.url).origin);
    await page.locator(".work").evaluate((work) => work.scrollTo(0, work.scrollHeight));
    await eventually(() => sheet.getByText(`خزينة فرعية ${ACCOUNTS}`, { exact: true }).count()).toBe(1);
    expect(await sheet.locator(".report-table__waiting").count()).toBe(0);
    await shoot_both(page, "report-daily-cash-long");

    await page.evaluate(() => {
      window.print = () => void ((window as unknown as { printed: boolean }).printed = true);
    });
    await print.click();
    await eventually(() => page.evaluate(() => (window as unknown as { printed?: boolean }).printed === true)).toBe(true);
    const report = (await bridgeResult(server, "report_run", { kind: "daily_cash", params: { date: center_day() } })) as { rows: unknown[] };
    expect(report.rows.length).toBeGreaterThan(ACCOUNTS);
    expect(await page.locator(".report-print tbody tr:not(.report-table__totals)").count()).toBe(report.rows.length);
    const printed = await print_to_pdf(page, "report-daily-cash-long");
    expect(printed.pages).toBeGreaterThan(1);
    expect(printed.text).toContain(String(ACCOUNTS));
  });
});
