import { afterEach, describe, expect, it, vi } from "vitest";
import {
  CENTER_TIME_ZONE, center_date, center_today, count_students, counted_noun, format_clock, format_long_date, format_money, format_phone,
  format_short_date, format_time, format_time_range, group_thousands, month_start, parse_money, parse_phone,
  split_12h, weekday_of,
} from "./format";
import { current_time_format, set_time_format, subscribe_time_format } from "./time_format";

describe("money", () => {
  it.each([
    [0, "0.000", "0"],
    [5, "0.005", "0.005"],
    [1500, "1.500", "1.500"],
    [45000, "45.000", "45"],
    [1234567, "1,234.567", "1,234.567"],
    [-2500, "-2.500", "-2.500"],
    [-1, "-0.001", "-0.001"],
    [1000000000, "1,000,000.000", "1,000,000"],
    [Number.MAX_SAFE_INTEGER, "9,007,199,254,740.991", "9,007,199,254,740.991"],
  ])("format_money(%s) = %s (hidden zero decimals: %s)", (amount, text, hidden) => {
    expect(format_money(amount)).toBe(text);
    expect(format_money(amount, { hideZeroDecimals: true })).toBe(hidden);
  });

  it("writes Arabic-Indic digits only when asked, keeping the comma and point", () => {
    expect(format_money(1234567, { digits: "arabic_indic" })).toBe("١,٢٣٤.٥٦٧");
    expect(format_money(1234567, { digits: "western" })).toBe("1,234.567");
  });

  it.each([
    ["12", 12000],
    ["1,234.5", 1234500],
    ["1234.5", 1234500],
    ["١٢٫٥", 12500],
    ["  12.  ", 12000],
    ["12 000", 12000000],
    ["1,2,3", 123000],
    ["12،500", 12500000],
    ["0", 0],
    ["0.001", 1],
    ["9007199254740.991", Number.MAX_SAFE_INTEGER],
  ])("parse_money(%j) = %s", (typed, dirhams) => {
    expect(parse_money(typed)).toBe(dirhams);
  });

  it.each(["", "   ", ".5", "-3", "1.2345", "1.0001", "12a", "1..2", "1.2.3", "١٬٢٣٤", "9007199254740.992", "+5"])(
    "parse_money(%j) reads nothing",
    (typed) => {
      expect(parse_money(typed)).toBeNull();
    },
  );

  it("reads back what it writes", () => {
    for (const amount of [0, 1, 999, 1000, 1234567, 987654321012]) expect(parse_money(format_money(amount))).toBe(amount);
    expect(format_money(parse_money("1234.5")!)).toBe("1,234.500");
  });

  it("groups thousands from the right", () => {
    expect([999, 1000, 1234567].map(group_thousands)).toEqual(["999", "1,000", "1,234,567"]);
  });
});

describe("counted nouns", () => {
  it.each([
    [0, "لا طلاب"],
    [1, "طالب واحد"],
    [2, "طالبان"],
    [3, "3 طلاب"],
    [10, "10 طلاب"],
    [11, "11 طالباً"],
    [99, "99 طالباً"],
    [100, "100 طالب"],
    [101, "101 طالب"],
    [102, "102 طالب"],
    [103, "103 طلاب"],
    [110, "110 طلاب"],
    [111, "111 طالباً"],
    [199, "199 طالباً"],
    [200, "200 طالب"],
    [1000, "1000 طالب"],
    [12345, "12345 طالباً"],
  ])("count_students(%s) = %s", (count, phrase) => {
    expect(count_students(count)).toBe(phrase);
  });

  it("falls back to the accusative after whole hundreds when the fifth form is missing", () => {
    expect(counted_noun(200, ["a", "b", "c", "d"])).toBe("200 d");
  });
});

describe("clock times", () => {
  afterEach(() => set_time_format("24h"));

  it.each([
    ["00:05", "12:05", "ص"],
    ["00:00", "12:00", "ص"],
    ["09:30", "9:30", "ص"],
    ["11:59", "11:59", "ص"],
    ["12:00", "12:00", "م"],
    ["16:30", "4:30", "م"],
    ["23:45", "11:45", "م"],
    ["7", "7:00", "ص"],
  ])("split_12h(%s) = %s %s", (hhmm, clock, period) => {
    expect(split_12h(hhmm)).toEqual([clock, period]);
  });

  it("shows times in the page-wide format unless told otherwise", () => {
    expect(format_time("16:30")).toBe("16:30");
    set_time_format("12h");
    expect(format_time("16:30")).toBe("4:30 م");
    expect(format_time("00:00")).toBe("12:00 ص");
    expect(format_time("16:30", "24h")).toBe("16:30");
  });

  it.each([
    ["16:00", "18:00", "24h", "\u206616:00\u201318:00\u2069"],
    ["13:00", "15:00", "12h", "\u20661:00\u20133:00\u2069 م"],
    ["08:00", "09:30", "12h", "\u20668:00\u20139:30\u2069 ص"],
    // Across noon each end keeps its period; the mark after the first one stops the bidirectional
    // algorithm from pulling the dash and the end's digits into it.
    ["11:30", "12:30", "12h", "\u206611:30\u00a0ص\u200e \u2013 12:30\u00a0م\u2069"],
    ["10:00", "12:00", "12h", "\u206610:00\u00a0ص\u200e \u2013 12:00\u00a0م\u2069"],
  ] as const)("format_time_range(%s, %s, %s)", (start, end, format, text) => {
    expect(format_time_range(start, end, format)).toBe(text);
  });

  it("accepts only exactly 12h and calls listeners only on a real change", () => {
    const listener = vi.fn();
    const stop = subscribe_time_format(listener);
    set_time_format("12h");
    set_time_format("12h");
    expect(listener).toHaveBeenCalledTimes(1);
    for (const value of ["12H", "", undefined, null]) {
      set_time_format("12h");
      set_time_format(value);
      expect(current_time_format()).toBe("24h");
    }
    listener.mockClear();
    stop();
    set_time_format("12h");
    expect(listener).not.toHaveBeenCalled();
  });
});

describe("dates in the centre's zone", () => {
  afterEach(() => vi.useRealTimers());

  it("moves late-evening UTC instants to the next calendar day", () => {
    expect(format_short_date("2026-12-12T23:30:00.000Z")).toBe("13/12/2026");
    expect(format_short_date("2026-12-12T21:59:00.000Z")).toBe("12/12/2026");
    expect(format_short_date("2026-12-12")).toBe("12/12/2026");
    expect(format_short_date("2026-12-12T23:30:00.000Z", "arabic_indic")).toBe("١٣/١٢/٢٠٢٦");
  });

  it("writes the long date in Arabic without the Arabic comma", () => {
    const text = format_long_date("2026-12-12T23:30:00.000Z");
    expect(text).toContain("13");
    expect(text).toContain("2026");
    expect(text).toContain("الأحد");
    expect(text).not.toContain("،");
  });

  it("shows clock times at UTC+2 in the page-wide format", () => {
    expect(format_clock("2026-12-12T14:05:00.000Z")).toBe("16:05");
    expect(format_clock("2026-12-12T22:30:00.000Z")).toBe("00:30");
    set_time_format("12h");
    expect(format_clock("2026-12-12T14:05:00.000Z")).toBe("4:05 م");
    set_time_format("24h");
  });

  it("takes today and the month's first day from the centre's clock, not the computer's", () => {
    vi.useFakeTimers();
    vi.setSystemTime(new Date("2026-01-31T22:30:00.000Z"));
    expect(center_today()).toBe("2026-02-01");
    expect(month_start()).toBe("2026-02-01");
    vi.setSystemTime(new Date("2026-03-15T09:00:00.000Z"));
    expect(month_start()).toBe("2026-03-01");
  });

  // The day, date and clock are worked out from one offset per UTC day; the zone database itself
  // is the reference, across the centre's past offset changes and far-apart years.
  it("agrees with the zone database quarter-hour by quarter-hour through offset changes, and on scattered instants", () => {
    const reference = new Intl.DateTimeFormat("en-GB", {
      timeZone: CENTER_TIME_ZONE, year: "numeric", month: "2-digit", day: "2-digit", hour: "2-digit", minute: "2-digit", hourCycle: "h23",
    });
    const parts = (ms: number) => {
      const get = reference.formatToParts(new Date(ms));
      const part = (type: string) => get.find((p) => p.type === type)!.value;
      return { date: `${part("year")}-${part("month")}-${part("day")}`, short: `${part("day")}/${part("month")}/${part("year")}`, clock: `${part("hour")}:${part("minute")}` };
    };
    const instants: number[] = [];
    // Changes at 22:00 and 23:00 UTC (inside a UTC day) in 1996-1997, at midnight UTC in 2012-2013.
    for (const [from, to] of [[Date.UTC(1996, 8, 28), Date.UTC(1996, 9, 1)], [Date.UTC(1997, 3, 2), Date.UTC(1997, 3, 5)],
      [Date.UTC(2012, 10, 9), Date.UTC(2012, 10, 11)], [Date.UTC(2013, 2, 28), Date.UTC(2013, 2, 30)]]) {
      for (let ms = from; ms < to; ms += 15 * 60_000) instants.push(ms);
    }
    let seed = 7;
    for (let i = 0; i < 2000; i++) {
      seed = (seed * 48271) % 2147483647;
      instants.push(Date.UTC(1900, 0, 1) + (seed / 2147483647) * (Date.UTC(2100, 0, 1) - Date.UTC(1900, 0, 1)));
    }
    const wrong = instants.filter((ms) => {
      const want = parts(ms);
      const at = new Date(ms).toISOString();
      return center_date(at) !== want.date || format_short_date(at) !== want.short || format_clock(at) !== want.clock;
    });
    expect(wrong.map((ms) => new Date(ms).toISOString())).toEqual([]);
  });

  it("numbers weekdays from Sunday", () => {
    expect(weekday_of("2026-01-04")).toBe(0);
    expect(weekday_of("2026-01-10")).toBe(6);
  });
});

describe("phones", () => {
  it.each([
    ["+218912345678", "091 234 5678"],
    ["+21891234567", "+21891234567"],
    ["+2189123456789", "+2189123456789"],
    ["0912345678", "0912345678"],
    ["", ""],
  ])("format_phone(%j) = %j", (stored, shown) => {
    expect(format_phone(stored)).toBe(shown);
  });

  it.each([
    ["0912345678", "+218912345678"],
    ["091-234-5678", "+218912345678"],
    ["(091) 234 5678", "+218912345678"],
    ["+218 91 234 5678", "+218912345678"],
    ["00218912345678", "+218912345678"],
    ["912345678", "+218912345678"],
    ["٠٩٢٣٤٥٦٧٨٩", "+218923456789"],
    ["0952345678", "+218952345678"],
  ])("parse_phone(%j) = %s", (typed, stored) => {
    expect(parse_phone(typed)).toBe(stored);
  });

  it.each([
    "0902345678", "0962345678", "0972345678", "0982345678", "0992345678",
    "218912345678", "+2180912345678", "091234567", "09123456789", "", "abc",
  ])("parse_phone(%j) refuses", (typed) => {
    expect(parse_phone(typed)).toBeNull();
  });
});
