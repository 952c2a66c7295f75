import { describe, expect, it } from "vitest";
import { center_mark_letter } from "../lib/brand";
import { make_permission_test } from "../lib/session";
import { brand_subtitle, is_active_entry, visible_entries } from "./nav";

const labels = (role: string, permissions: string[]) =>
  visible_entries(make_permission_test(role, permissions)).map((entry) => entry.label);

describe("navigation by permission", () => {
  it("shows a manager every entry whatever the list holds", () => {
    expect(labels("manager", [])).toHaveLength(8);
  });

  it.each([
    [[], ["الرئيسية"]],
    [["students.view"], ["الرئيسية", "الطلاب"]],
    [["students.view", "log.view"], ["الرئيسية", "الطلاب", "الإعدادات"]],
    [["pay.view"], ["الرئيسية", "المدرّبون والموظفون"]],
    [["catalog.view"], ["الرئيسية", "الدورات والمجموعات", "الجدول"]],
    [["cash.close", "reports.staff"], ["الرئيسية", "المالية", "التقارير"]],
  ])("an admin holding %j sees %j", (permissions, shown) => {
    expect(labels("admin", permissions)).toEqual(shown);
  });

  it("answers a test without keys only for a manager, and nothing before the session loads", () => {
    expect(make_permission_test("manager", [])()).toBe(true);
    expect(make_permission_test("admin", ["students.view"])()).toBe(false);
    expect(make_permission_test(undefined, undefined)("students.view")).toBe(false);
  });
});

describe("the lit entry", () => {
  it.each([
    ["/", "/", true],
    ["/", "/students", false],
    ["/students", "/students", true],
    ["/students", "/students/0190a1b2-c3d4", true],
    ["/students", "/STUDENTS", true],
    ["/reports", "/reports/daily_cash", true],
    ["/instructors", "/instructors/x1", true],
    ["/students", "/enroll", false],
    ["/", "/enroll", false],
  ] as const)("%s on %s: %s", (route, path, lit) => {
    expect(is_active_entry(route, path)).toBe(lit);
  });
});

describe("the centre's brand", () => {
  it.each([
    ["مركز النور للتدريب", "ن"],
    ["معهد الأمل", "أ"],
    ["أكاديمية اكاديمية مركز", "أ"],
    ["   مؤسسة  البيان", "ب"],
    ["Skyline Academy", "S"],
    ["", "ز"],
    [null, "ز"],
    ["ال", "ز"],
  ])("%j is marked %s", (name, letter) => {
    expect(center_mark_letter(name)).toBe(letter);
  });

  it.each([
    ["طرابلس", undefined, "طرابلس"],
    ["طرابلس", "شارع عمر المختار، بجانب المصرف", "طرابلس · شارع عمر المختار"],
    ["بنغازي", "الفويهات", "بنغازي · الفويهات"],
  ])("subtitle of %s / %s", (city, address, subtitle) => {
    expect(brand_subtitle(city, address)).toBe(subtitle);
  });
});
