// How the page writes money, counts, dates, clock times and phone numbers, and how it reads typed
// money and phone numbers back. Pure text functions; the clock format lives in time_format.ts.
import { current_time_format, type TimeFormat } from "./time_format";

export const ARABIC_INDIC_DIGITS = ["٠", "١", "٢", "٣", "٤", "٥", "٦", "٧", "٨", "٩"] as const;
export const CENTER_TIME_ZONE = "Africa/Tripoli";
export const WEEKDAY_NAMES = ["الأحد", "الإثنين", "الثلاثاء", "الأربعاء", "الخميس", "الجمعة", "السبت"] as const;

export type DigitStyle = string;

/** "western" (or nothing) keeps the text; any other style turns 0-9 into Arabic-Indic digits. */
export function apply_digit_style(text: string, digits: DigitStyle = "western"): string {
  if (digits === "western") return text;
  return text.replace(/[0-9]/g, (d) => ARABIC_INDIC_DIGITS[Number(d)]);
}

function western_digits(text: string): string {
  return text.replace(/[٠-٩]/g, (d) => String(d.charCodeAt(0) - 0x0660));
}

/** 1234567 -> "1,234,567". */
export function group_thousands(value: number | bigint): string {
  const digits = (typeof value === "bigint" ? value : BigInt(Math.trunc(value))).toString();
  return digits.replace(/\B(?=(\d{3})+(?!\d))/g, ",");
}

export interface MoneyOptions {
  hideZeroDecimals?: boolean;
  digits?: DigitStyle;
}

/** Dirhams to dinars text: grouped, a point and three decimals, "-" in front when negative. */
export function format_money(amount: number | bigint, options: MoneyOptions = {}): string {
  if (typeof amount === "number" && !Number.isFinite(amount)) return "";
  // A whole number is expected; a fraction is cut toward zero rather than shown as a false figure.
  const exact = typeof amount === "bigint" ? amount : BigInt(Math.trunc(amount));
  const negative = exact < 0n;
  const magnitude = negative ? -exact : exact;
  const dinars = magnitude / 1000n;
  const dirhams = magnitude % 1000n;
  let text = group_thousands(dinars);
  if (!(options.hideZeroDecimals && dirhams === 0n)) text += "." + dirhams.toString().padStart(3, "0");
  if (negative) text = "-" + text;
  return apply_digit_style(text, options.digits ?? "western");
}

const MONEY_TEXT = /^(\d+)(?:\.(\d{0,3}))?$/;

/** Typed money text to dirhams; null for an empty or unreadable text or one beyond 2^53 - 1. */
export function parse_money(typed: string): number | null {
  const text = western_digits(typed.trim())
    .replace(/٫/g, ".")
    .replace(/[,،\s]/g, "");
  if (text === "") return null;
  const match = MONEY_TEXT.exec(text);
  if (!match) return null;
  const dirhams = BigInt(match[1]) * 1000n + BigInt((match[2] ?? "").padEnd(3, "0"));
  if (dirhams > BigInt(Number.MAX_SAFE_INTEGER)) return null;
  return Number(dirhams);
}

/** The five forms of a counted noun: one, two, 3-10 (and after "لا"), 11-99, after whole hundreds. */
export type NounForms = readonly [string, string, string, string, string?];

export function counted_noun(count: number, forms: NounForms): string {
  const [one, two, plural, accusative, genitive] = forms;
  const rest = count % 100;
  if (count === 0) return "لا " + plural;
  if (count === 1) return one;
  if (count === 2) return two;
  if (rest >= 3 && rest <= 10) return `${count} ${plural}`;
  if (count >= 100 && rest <= 2) return `${count} ${genitive ?? accusative}`;
  return `${count} ${accusative}`;
}

export const count_students = (n: number) => counted_noun(n, ["طالب واحد", "طالبان", "طلاب", "طالباً", "طالب"]);
export const count_sessions = (n: number) => counted_noun(n, ["حصة واحدة", "حصتان", "حصص", "حصة", "حصة"]);
export const count_receipts = (n: number) => counted_noun(n, ["إيصال واحد", "إيصالان", "إيصالات", "إيصالاً", "إيصال"]);
export const count_seats = (n: number) => counted_noun(n, ["مقعد واحد", "مقعدان", "مقاعد", "مقعداً", "مقعد"]);
/** Days late: always above 0 where used, so a leading "لا " never stays. */
export const count_days = (n: number) =>
  counted_noun(n, ["يوماً واحداً", "يومين", "أيام", "يوماً", "يوم"]).replace(/^لا /, "");
export const count_enabled_permissions = (n: number) =>
  counted_noun(n, ["صلاحية واحدة مفعّلة", "صلاحيتان مفعّلتان", "صلاحيات مفعّلة", "صلاحية مفعّلة", "صلاحية مفعّلة"]);

/** A timestamp text, a bare YYYY-MM-DD (midnight UTC) or a Date. */
export type Instant = string | Date;

function to_date(instant: Instant): Date | null {
  const date = instant instanceof Date ? instant : new Date(instant);
  return Number.isNaN(date.getTime()) ? null : date;
}

// A zone-aware formatter costs far more to build than to use (a list of thousands of rows would spend
// seconds building them): each one is built once, on first use, and kept for the page's life.
const formatters = new Map<string, Intl.DateTimeFormat>();

function formatter(locale: string, options: Intl.DateTimeFormatOptions): Intl.DateTimeFormat {
  const key = locale + JSON.stringify(options);
  let made = formatters.get(key);
  if (!made) {
    made = new Intl.DateTimeFormat(locale, options);
    formatters.set(key, made);
  }
  return made;
}

function zone_parts(date: Date, locale: string, options: Intl.DateTimeFormatOptions) {
  const parts = formatter(locale, { timeZone: CENTER_TIME_ZONE, ...options }).formatToParts(date);
  const get = (type: Intl.DateTimeFormatPartTypes) => parts.find((p) => p.type === type)?.value ?? "";
  return get;
}

const DAY_MS = 86_400_000;

/** The centre's offset from UTC at an instant, in milliseconds, read through the zone database. */
function zone_offset_at(ms: number): number {
  const get = zone_parts(new Date(ms), "en-GB", {
    year: "numeric", month: "2-digit", day: "2-digit", hour: "2-digit", minute: "2-digit", second: "2-digit", hourCycle: "h23",
  });
  const wall = Date.UTC(Number(get("year")), Number(get("month")) - 1, Number(get("day")), Number(get("hour")), Number(get("minute")), Number(get("second")));
  return wall - Math.floor(ms / 1000) * 1000;
}

// A list of hundreds of rows asks for the centre's calendar day and clock of each: the zone database
// is read twice per UTC day instead (at its first and last millisecond), and the day's offset reused
// when both agree. A day holding an offset change reads the database for each instant.
const day_offsets = new Map<number, number | null>();

function zone_offset(ms: number): number {
  const day = Math.floor(ms / DAY_MS);
  let offset = day_offsets.get(day);
  if (offset === undefined) {
    const first = zone_offset_at(day * DAY_MS);
    offset = first === zone_offset_at(day * DAY_MS + DAY_MS - 1) ? first : null;
    day_offsets.set(day, offset);
  }
  return offset ?? zone_offset_at(ms);
}

const two = (n: number) => String(n).padStart(2, "0");

/**
 * An instant's wall-clock fields in the centre's zone (read from a shifted Date's UTC fields), or
 * null for a year outside 1000-9999, which the zone database's own texts write differently.
 */
function center_fields(date: Date): { year: string; month: string; day: string; hour: string; minute: string } | null {
  const utc_year = date.getUTCFullYear();
  if (utc_year <= 1000 || utc_year >= 9999) return null;
  const wall = new Date(date.getTime() + zone_offset(date.getTime()));
  const year = wall.getUTCFullYear();
  if (year < 1000 || year > 9999) return null;
  return { year: String(year), month: two(wall.getUTCMonth() + 1), day: two(wall.getUTCDate()), hour: two(wall.getUTCHours()), minute: two(wall.getUTCMinutes()) };
}

/** Weekday, day, month name and year in Arabic (Libya), without the Arabic comma. */
export function format_long_date(instant: Instant, digits: DigitStyle = "western"): string {
  const date = to_date(instant);
  if (!date) return "";
  const text = formatter("ar-LY-u-nu-latn", {
    timeZone: CENTER_TIME_ZONE,
    weekday: "long",
    day: "numeric",
    month: "long",
    year: "numeric",
  }).format(date);
  return apply_digit_style(text.replace(/،/g, ""), digits);
}

/** The month name and year of a YYYY-MM-DD date in Arabic (Libya), Western digits. */
export function format_month_year(date_text: string): string {
  const date = to_date(`${date_text}T12:00:00Z`);
  if (!date) return "";
  return formatter("ar-LY-u-nu-latn", { timeZone: "UTC", month: "long", year: "numeric" }).format(date);
}

/** DD/MM/YYYY in the centre's zone. */
export function format_short_date(instant: Instant, digits: DigitStyle = "western"): string {
  const date = to_date(instant);
  if (!date) return "";
  const fields = center_fields(date);
  if (fields) return apply_digit_style(`${fields.day}/${fields.month}/${fields.year}`, digits);
  const get = zone_parts(date, "en-GB", { day: "2-digit", month: "2-digit", year: "numeric" });
  return apply_digit_style(`${get("day")}/${get("month")}/${get("year")}`, digits);
}

/** The centre's calendar date of an instant, YYYY-MM-DD. */
export function center_date(instant: Instant): string {
  const date = to_date(instant);
  if (!date) return "";
  const fields = center_fields(date);
  if (fields) return `${fields.year}-${fields.month}-${fields.day}`;
  const get = zone_parts(date, "en-CA", { day: "2-digit", month: "2-digit", year: "numeric" });
  return `${get("year")}-${get("month")}-${get("day")}`;
}

export function center_today(): string {
  return center_date(new Date());
}

export function month_start(): string {
  return center_today().slice(0, 8) + "01";
}

/** The centre's date N days before now. */
export function center_days_back(days: number): string {
  return center_date(new Date(Date.now() - days * 86_400_000));
}

/** Weekday number (0 = Sunday) of a YYYY-MM-DD date. */
export function weekday_of(date_text: string): number {
  return new Date(`${date_text}T12:00:00Z`).getUTCDay();
}

/** "HH:MM" to a 12-hour clock text and its period: "16:30" -> ["4:30", "م"]. */
export function split_12h(hhmm: string): [string, string] {
  const [hour_text, minute_text] = hhmm.split(":");
  const hour = Number(hour_text) || 0;
  const minute = Number(minute_text) || 0;
  const clock = `${hour % 12 === 0 ? 12 : hour % 12}:${String(minute).padStart(2, "0")}`;
  return [clock, hour < 12 ? "ص" : "م"];
}

export function format_time(hhmm: string, format: TimeFormat = current_time_format()): string {
  if (format !== "12h") return hhmm;
  const [clock, period] = split_12h(hhmm);
  return `${clock} ${period}`;
}

/** An instant's time of day in the centre's zone, in the page-wide clock format. */
export function format_clock(instant: Instant, digits: DigitStyle = "western"): string {
  const date = to_date(instant);
  if (!date) return "";
  const fields = center_fields(date);
  if (fields) return apply_digit_style(format_time(`${fields.hour}:${fields.minute}`), digits);
  const get = zone_parts(date, "en-GB", { hour: "2-digit", minute: "2-digit", hourCycle: "h23" });
  return apply_digit_style(format_time(`${get("hour")}:${get("minute")}`), digits);
}

const LRI = "\u2066";
const PDI = "\u2069";
const LRM = "\u200e";
const NBSP = "\u00a0";
const EN_DASH = "\u2013";

/**
 * A start-end range as one left-to-right run inside the right-to-left page. Across noon each end
 * keeps its own period: "10:00 ص – 12:00 م". The left-to-right mark after the first period ends
 * its Arabic run, so the dash and the end's digits are not drawn into it (the Unicode
 * bidirectional algorithm would otherwise show "10:00 12:00–ص"), and a no-break space holds each
 * period to its time.
 */
export function format_time_range(start: string, end: string, format: TimeFormat = current_time_format()): string {
  if (format !== "12h") return `${LRI}${start}${EN_DASH}${end}${PDI}`;
  const [start_clock, start_period] = split_12h(start);
  const [end_clock, end_period] = split_12h(end);
  if (start_period === end_period) return `${LRI}${start_clock}${EN_DASH}${end_clock}${PDI} ${start_period}`;
  return `${LRI}${start_clock}${NBSP}${start_period}${LRM} ${EN_DASH} ${end_clock}${NBSP}${end_period}${PDI}`;
}

/** "+218912345678" -> "091 234 5678"; any other text unchanged. */
export function format_phone(text: string, digits: DigitStyle = "western"): string {
  const match = /^\+218([0-9]{9})$/.exec(text);
  const shown = match ? `0${match[1].slice(0, 2)} ${match[1].slice(2, 5)} ${match[1].slice(5)}` : text;
  return apply_digit_style(shown, digits);
}

/** A typed Libyan mobile number to its stored form "+218" and nine digits, or null. */
export function parse_phone(typed: string): string | null {
  const text = western_digits(typed).replace(/[^0-9+]/g, "");
  const match = /^(?:\+218|00218|0)?(9[1-5][0-9]{7})$/.exec(text);
  return match ? `+218${match[1]}` : null;
}

/** Style class list from names, skipping empty and false ones. */
export function join_classes(...names: Array<string | false | null | undefined | 0>): string {
  return names.filter(Boolean).join(" ");
}

// Other names the administration screens use for the same functions.
export const format_display_date = format_short_date;
export const normalize_phone_input = parse_phone;
export const localize_digits = apply_digit_style;
/** Today's business date in the centre's zone, YYYY-MM-DD, read at each call. */
export const today_local = center_today;
/** The first day of the centre's current month, YYYY-MM-DD, read at each call. */
export const month_start_local = month_start;
/** The Arabic weekday names by weekday number (0 = Sunday). */
export const weekday_names = WEEKDAY_NAMES;
