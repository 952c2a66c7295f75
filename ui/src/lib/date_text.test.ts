import { describe, expect, it } from "vitest";
import { date_range_problem, format_day_first, is_iso_date, parse_day_first } from "./date_text";

describe("dates typed day first", () => {
  it.each([
    ["11/04/2026", "2026-04-11"],
    ["5-4-2026", "2026-04-05"],
    [" 05.04.2026 ", "2026-04-05"],
    ["٢٩/٠٢/٢٠٢٤", "2024-02-29"],
    ["29/02/2026", null],
    ["04/31/2026", null],
    ["2026-04-11", null],
    ["11/04/26", null],
    ["", null],
  ])("reads %j as %j", (typed, expected) => {
    expect(parse_day_first(typed)).toBe(expected);
  });

  it("writes a day day first and checks it against the allowed span", () => {
    expect(format_day_first("2026-04-11")).toBe("11/04/2026");
    expect([is_iso_date("2026-02-29"), is_iso_date("2024-02-29")]).toEqual([false, true]);
    expect(date_range_problem("2026-04-12", undefined, "2026-04-11")).toBe("آخر تاريخ مسموح 11/04/2026.");
    expect(date_range_problem("2026-04-10", "2026-04-11")).toBe("أقرب تاريخ مسموح 11/04/2026.");
    expect(date_range_problem("2026-04-11", "2026-04-11", "2026-04-11")).toBeNull();
  });
});
