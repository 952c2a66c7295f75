// Calendar dates as a person types and reads them: day first, DD/MM/YYYY, whatever the engine's own
// date control would do. Dates travel as YYYY-MM-DD; these functions only move the parts around and
// check that the day exists, with no time zone involved.

export const DATE_PROBLEM_TEXT = {
  empty: "اكتب التاريخ.",
  not_a_date: "اكتب التاريخ يوماً ثم شهراً ثم سنة، مثل 25/04/2026.",
} as const;

const ISO_DATE = /^(\d{4})-(\d{2})-(\d{2})$/;

function western_digits(text: string): string {
  return text.replace(/[٠-٩]/g, (d) => String(d.charCodeAt(0) - 0x0660)).replace(/[۰-۹]/g, (d) => String(d.charCodeAt(0) - 0x06f0));
}

function days_in_month(year: number, month: number): number {
  return new Date(Date.UTC(year, month, 0)).getUTCDate();
}

function iso(year: number, month: number, day: number): string | null {
  if (year < 1000 || year > 9999 || month < 1 || month > 12 || day < 1 || day > days_in_month(year, month)) return null;
  return `${String(year).padStart(4, "0")}-${String(month).padStart(2, "0")}-${String(day).padStart(2, "0")}`;
}

/**
 * A typed date, day first: "25/04/2026", "5-4-2026", "05.04.2026" or "25 4 2026", in Western or
 * Arabic-Indic digits; the year has four digits. Gives YYYY-MM-DD, or null when it is no real day.
 */
export function parse_day_first(typed: string): string | null {
  const match = /^(\d{1,2})\s*[/\-.\s]\s*(\d{1,2})\s*[/\-.\s]\s*(\d{4})$/.exec(western_digits(typed.trim()));
  if (!match) return null;
  return iso(Number(match[3]), Number(match[2]), Number(match[1]));
}

/** YYYY-MM-DD as DD/MM/YYYY; any other text unchanged. */
export function format_day_first(date: string): string {
  const match = ISO_DATE.exec(date);
  return match ? `${match[3]}/${match[2]}/${match[1]}` : date;
}

/** Whether a text is a real day written YYYY-MM-DD. */
export function is_iso_date(text: string): boolean {
  const match = ISO_DATE.exec(text);
  return match !== null && iso(Number(match[1]), Number(match[2]), Number(match[3])) === text;
}

/** The words for a day outside the allowed span, or null when it lies inside. */
export function date_range_problem(date: string, min?: string, max?: string): string | null {
  if (min && date < min) return `أقرب تاريخ مسموح ${format_day_first(min)}.`;
  if (max && date > max) return `آخر تاريخ مسموح ${format_day_first(max)}.`;
  return null;
}

/** A YYYY-MM-DD day as a local Date at noon (a calendar widget's own notion of a day). */
export function local_day(date: string): Date {
  const [year, month, day] = date.split("-").map(Number);
  return new Date(year, month - 1, day, 12);
}

/** A calendar widget's local Date back to YYYY-MM-DD. */
export function iso_of_local(date: Date): string {
  return iso(date.getFullYear(), date.getMonth() + 1, date.getDate()) ?? "";
}
