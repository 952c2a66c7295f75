// The centre's accent colour: whether it keeps white text and the page ground readable (WCAG 2
// contrast of at least 4.5 against both), and putting it on the page.

export const PAGE_GROUND = "#fbfbf8";
export const DEFAULT_ACCENT = "#a8231c";
export const ACCENT_UNREADABLE = "اللون غير صالح.";
export const ACCENT_TOO_LIGHT = "هذا اللون فاتح جداً، والنص فوقه لن يُقرأ بوضوح. اختر درجة أغمق.";

/** "#rgb" or "#rrggbb" (the "#" optional, either case) to [r, g, b], or null. */
export function parse_hex_colour(text: string): [number, number, number] | null {
  const match = /^#?([0-9a-f]{3}|[0-9a-f]{6})$/i.exec(text.trim());
  if (!match) return null;
  let hex = match[1];
  if (hex.length === 3) hex = [...hex].map((c) => c + c).join("");
  return [0, 2, 4].map((i) => parseInt(hex.slice(i, i + 2), 16)) as [number, number, number];
}

export function relative_luminance([r, g, b]: [number, number, number]): number {
  const linear = (c: number) => {
    const v = c / 255;
    return v <= 0.03928 ? v / 12.92 : ((v + 0.055) / 1.055) ** 2.4;
  };
  return 0.2126 * linear(r) + 0.7152 * linear(g) + 0.0722 * linear(b);
}

export function contrast_ratio(a: [number, number, number], b: [number, number, number]): number {
  const [hi, lo] = [relative_luminance(a), relative_luminance(b)].sort((x, y) => y - x);
  return (hi + 0.05) / (lo + 0.05);
}

export interface AccentVerdict {
  ok: boolean;
  reason: string;
}

export function accent_check(colour: string): AccentVerdict {
  const rgb = parse_hex_colour(colour ?? "");
  if (!rgb) return { ok: false, reason: ACCENT_UNREADABLE };
  const ground = parse_hex_colour(PAGE_GROUND)!;
  const ok = contrast_ratio(rgb, [255, 255, 255]) >= 4.5 && contrast_ratio(rgb, ground) >= 4.5;
  return { ok, reason: ok ? "" : ACCENT_TOO_LIGHT };
}

/** Puts a passing colour on the page; an empty or failing one restores the default accent. */
export function apply_accent(colour: string | null | undefined): void {
  const root = document.documentElement;
  if (colour && accent_check(colour).ok) root.style.setProperty("--zv-accent", colour);
  else root.style.removeProperty("--zv-accent");
}
