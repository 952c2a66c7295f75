import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";
import { screen, waitFor, within } from "@testing-library/react";
import userEvent from "@testing-library/user-event";
import { install_fake_bridge, refusal, type FakeBridge } from "../../test/fake_bridge";
import { LinkedReader } from "../../test/linked_reader";
import { mount_page } from "../../test/mount";
import { signed_in } from "../../test/records";
import { format_day_first } from "../../lib/date_text";
import { month_start_local, today_local } from "../../lib/format";
import type { PermissionKey } from "../../lib/permissions";
import { REPORT_FIRST_ROWS } from "../../lib/reads";
import { REPORT_KINDS } from "../../lib/records";
import type { ReportTable } from "../../lib/types";
import { find_report, initial_params, REPORT_CATALOG, visible_sections } from "./catalog";
import { opening_params } from "./periods";
import { format_report_cell, has_totals_row, is_left_to_right_text, totals_cells, type ReportColumn } from "./cells";
import { column_widths } from "./ReportPrintView";

let bridge: FakeBridge;
const user = userEvent.setup();
const sent = (cmd: string) => bridge.calls.filter((call) => call.cmd === cmd).map((call) => call.args);
const toasts = () => screen.getByRole("status").textContent ?? "";
const column = (kind: ReportColumn["kind"]): ReportColumn => ({ key: "k", label: "ع", kind });

function table(fields: Partial<ReportTable> = {}): ReportTable {
  return {
    kind: "income_expense",
    title: "الإيرادات والمصروفات",
    subtitle: "من 01/12/2026 إلى 14/12/2026",
    columns: [
      { key: "name", label: "البند", kind: "text" },
      { key: "day", label: "اليوم", kind: "date" },
      { key: "amount", label: "المبلغ", kind: "money" },
    ],
    rows: [
      { name: "رسوم", day: "2026-12-02", amount: 150_000 },
      { name: "إيجار", amount: -1_234_500 },
    ],
    totals: { amount: -1_084_500, name: 7 },
    notes: ["يطابق دفتر الأستاذ."],
    generated_at: "2026-12-14T21:30:00.000Z",
    ...fields,
  };
}

describe("a report cell", () => {
  it.each([
    ["money", 1_234_500, "1,234.500"],
    ["money", -750, "-0.750"],
    ["money", 0, "0.000"],
    ["date", "2025-03-09", "09/03/2025"],
    ["percent", 2534, "\u206625.34%\u2069"],
    ["percent", 2500, "\u206625%\u2069"],
    ["percent", -1250, "\u2066-12.5%\u2069"],
    ["percent", 123_456, "\u20661,234.56%\u2069"],
    ["number", 12_345, "12,345"],
    ["text", 12_345, "12345"],
    ["money", null, "\u2014"],
    ["text", "", "\u2014"],
    ["date", undefined, "\u2014"],
  ] as const)("of kind %s writes %j as %j", (kind, value, shown) => {
    expect(format_report_cell(column(kind), value)).toBe(shown);
  });

  it.each([
    ["text", "+218 91 2345678", true],
    ["text", "A-12", true],
    ["text", "أحمد علي", false],
    ["text", "مجموعة B", false],
    ["text", "", false],
    ["text", 12, false],
    ["money", "+5", false],
  ] as const)("of kind %s sets %j left to right: %s", (kind, value, ltr) => {
    expect(is_left_to_right_text(column(kind), value)).toBe(ltr);
  });

  it("closes the table with totals only when there are rows and a money or count column", () => {
    expect(totals_cells(table())).toEqual(["المجموع", "", "-1,084.500"]);
    expect(has_totals_row(table())).toBe(true);
    expect(has_totals_row(table({ rows: [] }))).toBe(false);
    expect(has_totals_row(table({ totals: undefined }))).toBe(false);
    expect(has_totals_row(table({ columns: [column("text"), column("percent"), column("date")] }))).toBe(false);
  });
});

describe("the printed columns' widths", () => {
  const columns: ReportColumn[] = [
    { key: "name", label: "الاسم الكامل", kind: "text" },
    { key: "amount", label: "المبلغ المدفوع", kind: "money" },
    { key: "n", label: "ع", kind: "number" },
  ];
  it.each([
    // A figure column is as wide as its longest text (a cell, the totals, the label's longest word)
    // and the padding, in digits; a text column shares what is left.
    ["the longest cell", [{ name: "أحمد", amount: 123_234_500, n: 3 }], undefined, [null, "13ch", "4ch"]],
    ["the totals", [{ name: "أحمد", amount: 1_500, n: 3 }], { amount: 123_456_789_000 }, [null, "17ch", "4ch"]],
    ["no rows: the labels' longest words, a letter a digit and a quarter", [], undefined, [null, "11ch", "4ch"]],
  ] as const)("follow %s", (_, rows, totals, widths) => {
    expect(column_widths({ columns, rows: [...rows], totals })).toEqual(widths);
  });
});

describe("the report catalogue", () => {
  const names = (keys: PermissionKey[]) =>
    visible_sections((key) => keys.includes(key)).map((section) => [section.title, section.items.map((item) => item.kind)]);

  it("offers each report to the permission the native side checks", () => {
    expect(names(["reports.daily"])).toEqual([["يومية", ["daily_cash"]], ["الطلاب", ["dues_ageing", "unpaid_months", "enrollments"]]]);
    expect(names(["reports.financial"])).toEqual([
      ["يومية", ["voided_receipts"]],
      ["مالية", ["income_expense", "profit_by_group", "expenses_by_category", "fee_items_income", "discounts", "refunds", "balances"]],
    ]);
    expect(names(["reports.staff"])).toEqual([["المدرّبون والموظفون", ["instructor_dues"]]]);
    expect(names([])).toEqual([]);
  });

  it("names every kind the native side runs, once", () => {
    const kinds = REPORT_CATALOG.flatMap((section) => section.items.map((item) => item.kind));
    expect([...kinds].sort()).toEqual([...REPORT_KINDS].sort());
  });

  it("shows a manager every section, each entry opening its sheet", async () => {
    install_fake_bridge(signed_in());
    mount_page("#/reports");
    const first = await screen.findByRole("link", { name: /تقرير الخزينة اليومي/ });
    expect(first.getAttribute("href")).toMatch(/#\/reports\/daily_cash$/);
    expect(screen.getAllByRole("heading", { level: 2 }).map((h) => h.textContent)).toEqual(["يومية", "مالية", "الطلاب", "المدرّبون والموظفون"]);
  });
});

describe("the report sheet", () => {
  const SAVED = "/home/u/Documents/Zuvo Exports/تقرير-الأرصدة-2026-12-14-0915.xlsx";
  /** The saved path's line, whole as the file's path (its pieces are drawn apart). */
  const saved_path_text = (path: string) => (_: string, element: Element | null) =>
    element?.matches(".report-exported .ltr") === true && element.textContent === path;
  beforeEach(() => {
    bridge = install_fake_bridge({
      ...signed_in(),
      report_run: ({ kind }) => (kind === "bogus" ? Promise.reject(refusal("validation", "نوع التقرير غير معروف.")) : table()),
      report_export: () => ({ path: SAVED }),
      open_path: () => Promise.reject(refusal("forbidden", "يمكن فتح ملفات التصدير فقط.")),
    });
  });
  afterEach(() => vi.unstubAllGlobals());

  it("runs a range report over this month so far and lays out its cells, totals, notes and footer", async () => {
    mount_page("#/reports/income_expense");
    const sheet = await screen.findByRole("article");
    expect(sent("report_run")).toEqual([{ kind: "income_expense", params: { from: month_start_local(), to: today_local() }, first_rows: REPORT_FIRST_ROWS }]);
    const rows = within(sheet).getAllByRole("row").map((row) => within(row).queryAllByRole("cell").map((cell) => cell.textContent));
    expect(rows.slice(1)).toEqual([
      ["رسوم", "02/12/2026", "150.000"],
      ["إيجار", "\u2014", "-1,234.500"],
      ["المجموع", "", "-1,084.500"],
    ]);
    expect(within(sheet).getByText("-1,234.500").className).toContain("neg");
    expect(within(sheet).getByText("-1,084.500").className).not.toContain("neg");
    expect(within(sheet).getByText("يطابق دفتر الأستاذ.")).toBeTruthy();
    expect(within(sheet).getByText(/^أُعدّ في 14\/12\/2026 · زُوفُو$/)).toBeTruthy();
  });

  it("puts a cleared date back to its default and sends the day picked", async () => {
    mount_page("#/reports/daily_cash");
    const day = await screen.findByLabelText<HTMLInputElement>("اليوم");
    expect(day.value).toBe(format_day_first(today_local()));
    await user.clear(day);
    // Past the calendar button, out of the field.
    await user.tab();
    await user.tab();
    await waitFor(() => expect(screen.getByLabelText<HTMLInputElement>("اليوم").value).toBe(format_day_first(today_local())));
    await user.clear(screen.getByLabelText("اليوم"));
    await user.type(screen.getByLabelText("اليوم"), "01/03/2025");
    await waitFor(() => expect(sent("report_run").at(-1)).toEqual({ kind: "daily_cash", params: { date: "2025-03-01" }, first_rows: REPORT_FIRST_ROWS }));
    expect(sent("report_run").map((args) => (args.params as { date: string }).date)).toEqual([today_local(), "2025-03-01"]);
  });

  it("shows an unknown kind's refusal with both actions disabled", async () => {
    mount_page("#/reports/bogus");
    expect(await screen.findByText("نوع التقرير غير معروف.")).toBeTruthy();
    expect(screen.getByRole("heading", { level: 1 }).textContent).toBe("تقرير");
    expect(screen.getByRole<HTMLButtonElement>("button", { name: "Excel" }).disabled).toBe(true);
    expect(screen.getByRole<HTMLButtonElement>("button", { name: "طباعة A4" }).disabled).toBe(true);
  });

  it("exports, shows the saved file, and says so when its folder may not be opened", async () => {
    mount_page("#/reports/balances");
    await screen.findByRole("article");
    expect(sent("report_run")[0]).toEqual({ kind: "balances", params: {}, first_rows: REPORT_FIRST_ROWS });
    await user.click(screen.getByRole("button", { name: "Excel" }));
    const shown = await screen.findByText(saved_path_text(SAVED));
    // The name's words and its date each stand isolated, in the order of the name.
    expect([...shown.querySelectorAll("bdi")].slice(-6).map((piece) => piece.textContent)).toEqual(["تقرير", "الأرصدة", "2026", "12", "14", "0915.xlsx"]);
    await waitFor(() => expect(toasts()).toContain("صُدّر التقرير إلى ملف Excel."));
    await user.click(screen.getByRole("button", { name: "فتح المجلد" }));
    expect(sent("open_path")).toEqual([{ path: SAVED }]);
    await waitFor(() => expect(toasts()).toContain("يمكن فتح ملفات التصدير فقط."));
  });

  it("keeps the saved file when a later export fails, and shows the failure", async () => {
    mount_page("#/reports/balances");
    await screen.findByRole("article");
    await user.click(screen.getByRole("button", { name: "Excel" }));
    await screen.findByText(saved_path_text(SAVED));
    bridge.answer({ report_export: () => Promise.reject(refusal("forbidden", "ليست لديك صلاحية: التصدير إلى Excel.")) });
    await user.click(screen.getByRole("button", { name: "Excel" }));
    await waitFor(() => expect(toasts()).toContain("ليست لديك صلاحية: التصدير إلى Excel."));
    expect(screen.getByText(saved_path_text(SAVED))).toBeTruthy();
  });

  it("draws every row of a long report into short printed tables before printing it", async () => {
    const rows = Array.from({ length: 2600 }, (_, i) => ({ name: `بند ${i}`, day: "2026-12-02", amount: i }));
    bridge.answer({ report_run: () => table({ rows }) });
    let printed = 0;
    const at_print: Array<{ rows: number; tables: number; headers: number; largest: number; totals: string[] }> = [];
    window.print = () => {
      printed += 1;
      const parts = [...document.querySelectorAll(".report-print table")];
      at_print.push({
        rows: document.querySelectorAll(".report-print tbody tr:not(.report-table__totals)").length,
        tables: parts.length,
        headers: document.querySelectorAll(".report-print thead tr").length,
        largest: Math.max(...parts.map((part) => part.querySelectorAll("tbody tr").length)),
        totals: [...document.querySelectorAll(".report-print .report-table__totals")].map((row) => row.textContent ?? ""),
      });
    };
    mount_page("#/reports/income_expense");
    const sheet = await screen.findByRole("article");
    expect(within(sheet).getAllByRole("row").length).toBeLessThan(200);
    await user.click(screen.getByRole("button", { name: "طباعة A4" }));
    await waitFor(() => expect(printed).toBe(1), { timeout: 15_000 });
    // Every row once, no table longer than a few pages, each with its header; the totals once, last.
    expect(at_print).toEqual([{ rows: 2600, tables: 11, headers: 11, largest: 250, totals: [expect.stringContaining("المجموع")] }]);
    const parts = document.querySelectorAll(".report-print table");
    expect(parts[parts.length - 1].querySelector(".report-table__totals")).not.toBeNull();
    expect(parts[10].textContent).toContain("بند 2599");
    // The screen's table still draws only the rows in view, and the widths are set for a fixed layout.
    expect(sheet.querySelectorAll(".report-table tbody tr").length).toBeLessThan(200);
    const widths = [...parts[0].querySelectorAll("col")].map((col) => (col as HTMLElement).style.width);
    expect(widths).toEqual(["", "12ch", "12ch"]);
    // The print is over: the printed tables are gone.
    window.dispatchEvent(new Event("afterprint"));
    await waitFor(() => expect(document.querySelectorAll(".report-print").length).toBe(0));
  });

  it("shows a long report's first rows, then every row, and prints only once every row is there", async () => {
    // Every row is read by the worker, part by part.
    vi.stubGlobal("Worker", LinkedReader);
    const rows = Array.from({ length: 2500 }, (_, i) => ({ name: `بند ${i}`, day: "2026-12-02", amount: i }));
    let send_rest = () => {};
    const rest = new Promise<void>((resolve) => (send_rest = resolve));
    bridge.answer({
      report_run: async ({ first_rows }) => {
        if (typeof first_rows === "number") return table({ rows: rows.slice(0, first_rows), row_count: rows.length });
        await rest;
        return table({ rows });
      },
    });
    mount_page("#/reports/income_expense");
    const sheet = await screen.findByRole("article");
    const print = screen.getByRole<HTMLButtonElement>("button", { name: "طباعة A4" });
    expect(within(sheet).getByText("بند 0")).toBeTruthy();
    // The totals are the whole report's; the rows still to come hold their places, and printing waits.
    expect(within(sheet).getByText("-1,084.500")).toBeTruthy();
    expect(sheet.querySelector(".report-table tbody tr[aria-rowindex='2501']")).toBeNull();
    expect(print.disabled).toBe(true);
    await waitFor(() => expect(sent("report_run")).toHaveLength(2));
    expect(sent("report_run")[1]).toEqual({ kind: "income_expense", params: { from: month_start_local(), to: today_local() } });
    send_rest();
    await waitFor(() => expect(print.disabled).toBe(false));
    window.dispatchEvent(new Event("beforeprint"));
    expect(document.querySelectorAll(".report-print tbody tr:not(.report-table__totals)").length).toBe(2500);
    expect(document.querySelector(".report-print")?.textContent).toContain("بند 2499");
    window.dispatchEvent(new Event("afterprint"));
  });

  it("keeps the report of the day chosen when the rows of a day left behind come later", async () => {
    vi.stubGlobal("Worker", LinkedReader);
    const rows = (date: string) => Array.from({ length: 300 }, (_, i) => ({ name: `${date} بند ${i}`, amount: i }));
    let send_today = () => {};
    const today_held = new Promise<void>((resolve) => (send_today = resolve));
    bridge.answer({
      report_run: async ({ params, first_rows }) => {
        const { date } = params as { date: string };
        if (typeof first_rows === "number") return table({ rows: rows(date).slice(0, first_rows), row_count: 300 });
        if (date === today_local()) await today_held;
        return table({ rows: rows(date) });
      },
    });
    mount_page("#/reports/daily_cash");
    await screen.findByRole("article");
    await waitFor(() => expect(sent("report_run")).toHaveLength(2));
    await user.clear(screen.getByLabelText("اليوم"));
    await user.type(screen.getByLabelText("اليوم"), "01/03/2025");
    const print = screen.getByRole<HTMLButtonElement>("button", { name: "طباعة A4" });
    await waitFor(() => expect(print.disabled).toBe(false));
    send_today();
    await new Promise((resolve) => setTimeout(resolve, 50));
    const shown = screen.getByRole("article");
    expect(within(shown).getByText("2025-03-01 بند 0")).toBeTruthy();
    expect(within(shown).queryByText(`${today_local()} بند 0`)).toBeNull();
    window.dispatchEvent(new Event("beforeprint"));
    expect(document.querySelector(".report-print")?.textContent).toContain("2025-03-01 بند 299");
    window.dispatchEvent(new Event("afterprint"));
  });

  it("asks no more of a report whose first answer holds every row", async () => {
    bridge.answer({ report_run: ({ first_rows }) => table({ row_count: typeof first_rows === "number" ? 2 : undefined }) });
    mount_page("#/reports/income_expense");
    await screen.findByRole("article");
    await waitFor(() => expect(screen.getByRole<HTMLButtonElement>("button", { name: "طباعة A4" }).disabled).toBe(false));
    expect(sent("report_run")).toHaveLength(1);
  });

  it("says the report failed when its rest is refused, rather than showing it cut short", async () => {
    vi.stubGlobal("Worker", LinkedReader);
    bridge.answer({
      report_run: ({ first_rows }) =>
        typeof first_rows === "number"
          ? table({ rows: [{ name: "رسوم", amount: 1 }], row_count: 2 })
          : Promise.reject(refusal("forbidden", "ليست لديك صلاحية: التقارير اليومية.")),
    });
    mount_page("#/reports/income_expense");
    expect(await screen.findByText("ليست لديك صلاحية: التقارير اليومية.")).toBeTruthy();
    expect(screen.queryByRole("article")).toBeNull();
  });

  it("draws every printed row at once for the engine's own print command", async () => {
    const rows = Array.from({ length: 600 }, (_, i) => ({ name: `بند ${i}`, day: "2026-12-02", amount: i }));
    bridge.answer({ report_run: () => table({ rows }) });
    mount_page("#/reports/income_expense");
    await screen.findByRole("article");
    // Printing starts as soon as the event returns: the rows are there by then.
    window.dispatchEvent(new Event("beforeprint"));
    expect(document.querySelectorAll(".report-print tbody tr:not(.report-table__totals)").length).toBe(600);
    window.dispatchEvent(new Event("afterprint"));
    await waitFor(() => expect(document.querySelectorAll(".report-print").length).toBe(0));
  });

  it.each([
    ["daily_cash", () => ({ date: today_local() })],
    ["income_expense", () => ({ from: month_start_local(), to: today_local() })],
    ["unpaid_months", () => ({})],
    ["nope", () => ({})],
    ["constructor", () => ({})],
  ] as const)("opens the sheet of %s on the parameters its route asks for", (kind, expected) => {
    expect(opening_params(kind)).toEqual(expected());
    expect(opening_params(kind)).toEqual(initial_params(find_report(kind)));
  });

  it("looks a kind up whatever the user may run", () => {
    expect(find_report("instructor_dues")?.period).toBe("now");
    expect(find_report("nope")).toBeUndefined();
  });
});
