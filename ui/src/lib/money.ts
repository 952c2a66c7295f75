// What is wrong with a typed amount, in the words shown under the money field. The program refuses
// every amount a person enters above MONEY_CEILING_DH, so the page refuses it first, in the same
// words; below that, each kind of mistake gets a sentence of its own.
import { parse_money } from "./format";

/** The largest amount a person may enter anywhere: 1,000,000,000 dinars. */
export const MONEY_CEILING_DH = 1_000_000_000_000;

export const MONEY_PROBLEM_TEXT = {
  empty: "اكتب المبلغ.",
  not_a_number: "اكتب المبلغ بالأرقام، مثل 150 أو 12.500.",
  negative: "المبلغ لا يكون سالباً.",
  decimals: "ثلاثة أرقام بعد الفاصلة على الأكثر (الدرهم جزء من ألف).",
  zero: "اكتب مبلغاً أكبر من صفر.",
  too_large: "المبلغ غير صالح.",
} as const;

export type MoneyProblem = keyof typeof MONEY_PROBLEM_TEXT;

export interface MoneyRules {
  /** An empty field is a mistake (otherwise it means "no amount"). */
  required?: boolean;
  /** Zero is an amount here (otherwise it is a mistake). */
  allow_zero?: boolean;
}

export interface MoneyReading {
  /** Whole dirhams, or null while the text is empty or has a problem. */
  value: number | null;
  problem: MoneyProblem | null;
}

/** The text as `parse_money` sees it before reading digits: Western digits, no group marks. */
function normalized(text: string): string {
  return text
    .trim()
    .replace(/[٠-٩]/g, (d) => String(d.charCodeAt(0) - 0x0660))
    .replace(/٫/g, ".")
    .replace(/[,،\s]/g, "");
}

/** Why a non-empty text does not read as an amount. */
function unreadable_problem(text: string): MoneyProblem {
  const plain = normalized(text);
  if (/^[-−‐–]\s*\d/.test(plain)) return "negative";
  if (/^\d+\.\d{4,}$/.test(plain)) return "decimals";
  if (/^\d+(\.\d{0,3})?$/.test(plain)) return "too_large"; // digits alone: beyond what a number holds
  return "not_a_number";
}

/** Reads a typed amount under the field's rules. */
export function read_money(text: string, rules: MoneyRules = {}): MoneyReading {
  if (text.trim() === "") return { value: null, problem: rules.required ? "empty" : null };
  const value = parse_money(text);
  if (value === null) return { value: null, problem: unreadable_problem(text) };
  return value_reading(value, rules);
}

/** A value that is fine as a number may still be too large, or zero where zero is not allowed. */
export function value_problem(value: number, rules: MoneyRules = {}): MoneyProblem | null {
  if (value > MONEY_CEILING_DH) return "too_large";
  if (value < 0) return "negative";
  if (value === 0 && !rules.allow_zero) return "zero";
  return null;
}

function value_reading(value: number, rules: MoneyRules): MoneyReading {
  const problem = value_problem(value, rules);
  return problem ? { value: null, problem } : { value, problem: null };
}

/** Problems the user may still be typing towards a valid amount ("0" on the way to "0.5"). */
export function is_unfinished(problem: MoneyProblem): boolean {
  return problem === "empty" || problem === "zero";
}
