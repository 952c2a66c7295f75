import { describe, expect, it } from "vitest";
import type { SystemCheck } from "../../lib/types";
import { manager_checks } from "./SetupWizard";
import { gate_view } from "./SessionGate";
import { check_summary, evaluate_system_check, type CheckRow, type TextPiece } from "./system_check";

const BASE: SystemCheck = {
  printers: ["HP LaserJet"], default_printer: "HP LaserJet", data_dir: "/data", disk_free_mb: 50_000,
  backup_dir: "/mnt/usb/backup", backup_dir_ok: true, backup_same_drive: false,
};
const SCREEN = { width: 1366, height: 768, pixel_ratio: 1 };
const plain = (text: TextPiece[]) => text.map((piece) => (typeof piece === "string" ? piece : piece.ltr)).join("");
const row = (check: Partial<SystemCheck>, key: CheckRow["key"], screen = SCREEN) =>
  evaluate_system_check({ ...BASE, ...check }, screen).find((r) => r.key === key)!;

describe("the device check rows", () => {
  it("lists printer, disk, backup and screen in that order", () => {
    expect(evaluate_system_check(BASE, SCREEN).map((r) => [r.key, r.tone])).toEqual([
      ["printer", "ok"], ["disk", "ok"], ["backup", "ok"], ["screen", "ok"],
    ]);
  });

  it.each<[Partial<SystemCheck>, string, string]>([
    [{ printers: [], default_printer: undefined }, "warn", "لا توجد طابعة معرَّفة. يمكنك إضافتها لاحقاً، وتُحفظ الإيصالات حتى ذلك الحين."],
    [{ printers: ["A"], default_printer: undefined }, "ok", "طابعة واحدة"],
    [{ printers: ["A", "B", "C"], default_printer: "B" }, "ok", "3 طابعات · الافتراضية: B"],
  ])("printers %j", (check, tone, text) => {
    const r = row(check, "printer");
    expect([r.tone, plain(r.text)]).toEqual([tone, text]);
  });

  it.each([
    [1023, "warn", "المتاح 1.0 غيغابايت في مكان البيانات."],
    [1024, "ok", "المتاح 1.0 غيغابايت في مكان البيانات."],
    [10_854, "ok", "المتاح 10.6 غيغابايت في مكان البيانات."],
    [undefined, "ok", "لم يُتحقق منها."],
  ] as const)("free disk %s MB", (disk_free_mb, tone, text) => {
    const r = row({ disk_free_mb }, "disk");
    expect([r.tone, plain(r.text)]).toEqual([tone, text]);
  });

  it.each([
    [{ backup_dir: undefined }, "warn", "لم يُختر مكان للنسخ الاحتياطي. اختره من الإعدادات، ويفضَّل قرص آخر أو قرص خارجي."],
    [{ backup_dir_ok: false }, "warn", "تعذّرت الكتابة في /mnt/usb/backup. تأكد أن القرص موصول، أو اختر مكاناً آخر من الإعدادات."],
    [{ backup_same_drive: true }, "warn", "/mnt/usb/backup على نفس قرص البيانات؛ لو تعطّل القرص ضاعت النسختان. يفضَّل قرص آخر."],
    [{}, "ok", "/mnt/usb/backup"],
  ] as const)("backup %j", (check, tone, text) => {
    const r = row(check, "backup");
    expect([r.tone, plain(r.text)]).toEqual([tone, text]);
  });

  it.each([
    [{ width: 1366, height: 768, pixel_ratio: 1 }, "ok", "1366×768"],
    [{ width: 1280, height: 720, pixel_ratio: 1 }, "ok", "1280×720"],
    [{ width: 1279, height: 800, pixel_ratio: 1 }, "warn", "1279×800 — الشاشة صغيرة، قد تحتاج التمرير في بعض الصفحات."],
    [{ width: 1097, height: 617, pixel_ratio: 1.75 }, "ok", "1920×1080"],
  ] as const)("screen %j", (screen, tone, text) => {
    const r = row({}, "screen", screen);
    expect([r.tone, plain(r.text)]).toEqual([tone, text]);
  });

  it("counts only the rows that need attention", () => {
    const rows = (check: Partial<SystemCheck>) => evaluate_system_check({ ...BASE, ...check }, SCREEN);
    expect(check_summary(rows({}))).toBe("كل شيء جاهز.");
    expect(check_summary(rows({ printers: [] }))).toBe("بند واحد يحتاج انتباهاً.");
    expect(check_summary(rows({ printers: [], backup_same_drive: true }))).toBe("2 بنود تحتاج انتباهاً.");
  });
});

describe("the gate's choice", () => {
  const info = (needs_setup: boolean) => ({ status: "success" as const, data: { needs_setup } as never });
  const user = { status: "success" as const, data: { id: "u" } as never };
  const nobody = { status: "success" as const, data: null };

  it.each([
    ["app_info outstanding", { status: "pending" as const }, user, false, "loading"],
    ["me outstanding", info(false), { status: "pending" as const }, false, "loading"],
    ["app_info failed", { status: "error" as const }, user, false, "error"],
    ["setup needed with a user signed in", info(true), user, false, "setup"],
    ["the wizard begun after the manager exists", info(false), user, true, "setup"],
    ["a signed-in user", info(false), user, false, "app"],
    ["nobody signed in", info(false), nobody, false, "login"],
    ["me failed before answering", info(false), { status: "error" as const }, false, "login"],
    ["me failed after an answer", info(false), { status: "error" as const, data: { id: "u" } as never }, false, "app"],
  ])("%s", (_, app_info, me, begun, view) => {
    expect(gate_view(app_info, me, begun)).toBe(view);
  });
});

describe("the manager form's live checks", () => {
  it.each([
    ["ab", "", "", { username: "حروف إنجليزية وأرقام فقط، 3 على الأقل." }],
    ["a.b-c_1", "", "", {}],
    ["علي", "", "", { username: "حروف إنجليزية وأرقام فقط، 3 على الأقل." }],
    ["admin", "1234567", "", { password: "8 أحرف على الأقل." }],
    ["admin", "12345678", "1234567", { confirm: "كلمتا المرور غير متطابقتين." }],
    ["admin", "12345678", "12345678", {}],
    ["", "", "", {}],
  ])("%j / %j / %j", (username, password, confirm, errors) => {
    const found = Object.fromEntries(Object.entries(manager_checks(username, password, confirm)).filter(([, v]) => v));
    expect(found).toEqual(errors);
  });
});
