// Turns the native system check into the rows of the first run's device check.
import type { SystemCheck } from "../../lib/types";

/** A piece of a row's text: plain Arabic text, or a run kept left to right (names, paths, figures). */
export type TextPiece = string | { ltr: string };

export interface CheckRow {
  key: "printer" | "disk" | "backup" | "screen";
  tone: "ok" | "warn";
  title: string;
  text: TextPiece[];
}

export interface ScreenSize {
  width: number;
  height: number;
  pixel_ratio: number;
}

export function evaluate_system_check(check: SystemCheck, screen: ScreenSize): CheckRow[] {
  return [printer_row(check), disk_row(check), backup_row(check), screen_row(screen)];
}

function printer_row({ printers, default_printer }: SystemCheck): CheckRow {
  const count = printers?.length ?? 0;
  if (count === 0) {
    return {
      key: "printer", tone: "warn", title: "الطابعة",
      text: ["لا توجد طابعة معرَّفة. يمكنك إضافتها لاحقاً، وتُحفظ الإيصالات حتى ذلك الحين."],
    };
  }
  const text: TextPiece[] = [count === 1 ? "طابعة واحدة" : `${count} طابعات`];
  if (default_printer) text.push(" · الافتراضية: ", { ltr: default_printer });
  return { key: "printer", tone: "ok", title: "الطابعة", text };
}

function disk_row({ disk_free_mb }: SystemCheck): CheckRow {
  if (disk_free_mb == null) return { key: "disk", tone: "ok", title: "مساحة القرص", text: ["لم يُتحقق منها."] };
  return {
    key: "disk",
    tone: disk_free_mb >= 1024 ? "ok" : "warn",
    title: "مساحة القرص",
    text: ["المتاح ", { ltr: (disk_free_mb / 1024).toFixed(1) }, " غيغابايت في مكان البيانات."],
  };
}

function backup_row({ backup_dir, backup_dir_ok, backup_same_drive }: SystemCheck): CheckRow {
  const title = "مكان النسخ الاحتياطي";
  if (!backup_dir) {
    return {
      key: "backup", tone: "warn", title,
      text: ["لم يُختر مكان للنسخ الاحتياطي. اختره من الإعدادات، ويفضَّل قرص آخر أو قرص خارجي."],
    };
  }
  const folder = { ltr: backup_dir };
  if (!backup_dir_ok) {
    return {
      key: "backup", tone: "warn", title,
      text: ["تعذّرت الكتابة في ", folder, ". تأكد أن القرص موصول، أو اختر مكاناً آخر من الإعدادات."],
    };
  }
  if (backup_same_drive) {
    return {
      key: "backup", tone: "warn", title,
      text: [folder, " على نفس قرص البيانات؛ لو تعطّل القرص ضاعت النسختان. يفضَّل قرص آخر."],
    };
  }
  return { key: "backup", tone: "ok", title, text: [folder] };
}

function screen_row({ width, height, pixel_ratio }: ScreenSize): CheckRow {
  const physical_width = Math.round(width * pixel_ratio);
  const physical_height = Math.round(height * pixel_ratio);
  const ok = physical_width >= 1280 && physical_height >= 720;
  const text: TextPiece[] = [{ ltr: `${physical_width}×${physical_height}` }];
  if (!ok) text.push(" — الشاشة صغيرة، قد تحتاج التمرير في بعض الصفحات.");
  return { key: "screen", tone: ok ? "ok" : "warn", title: "الشاشة", text };
}

/** The line under the rows: only rows that need attention count. */
export function check_summary(rows: readonly CheckRow[]): string {
  const warnings = rows.filter((row) => row.tone === "warn").length;
  if (warnings === 0) return "كل شيء جاهز.";
  if (warnings === 1) return "بند واحد يحتاج انتباهاً.";
  return `${warnings} بنود تحتاج انتباهاً.`;
}
