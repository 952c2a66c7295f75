// How a person is paid for a group, as the screens hold and show it: the rule kinds with their
// Arabic names, each kind's starting values, one-line descriptions of a rule and of a person's whole
// pay, the screens' own check of a rule, and the reading of a typed percentage into basis points.
import { format_money } from "./format";
import type { Instructor, PayRule } from "./types";

export type PayRuleKind = PayRule["kind"];

/** The kinds in the order the kind select lists them. */
export const pay_rule_kinds: ReadonlyArray<{ kind: PayRuleKind; label: string }> = [
  { kind: "percent_collected", label: "نسبة مما يُحصَّل من الطلاب" },
  { kind: "percent_billed", label: "نسبة مما يستحق على الطلاب" },
  { kind: "per_hour", label: "مبلغ عن كل ساعة" },
  { kind: "per_session", label: "مبلغ عن كل حصة" },
  { kind: "fixed", label: "مبلغ ثابت" },
];

/** A new rule of a kind with its starting values. */
export function default_pay_rule_for_kind(kind: PayRuleKind): PayRule {
  switch (kind) {
    case "percent_collected":
    case "percent_billed":
      return { kind, percent_bp: 4000 };
    case "per_hour":
    case "per_session":
      return { kind, rate: 0 };
    case "fixed":
      return { kind: "fixed", amount: 0, when: "monthly" };
  }
}

const LRI = "\u2066";
const PDI = "\u2069";

/** Basis points as a plain percentage: 4000 -> "40", 1250 -> "12.5", 5 -> "0.05". */
export function percent_text(basis_points: number): string {
  const negative = basis_points < 0;
  const magnitude = Math.abs(Math.trunc(basis_points));
  const whole = Math.trunc(magnitude / 100);
  const hundredths = String(magnitude % 100).padStart(2, "0").replace(/0+$/, "");
  return (negative ? "-" : "") + String(whole) + (hundredths ? "." + hundredths : "");
}

/** One line saying what the rule pays; empty for a rule of no known kind. */
export function describe_pay_rule(rule: PayRule | null | undefined): string {
  switch (rule?.kind) {
    case "percent_collected":
      return `${LRI}${percent_text(rule.percent_bp)}%${PDI} من المحصَّل`;
    case "percent_billed":
      return `${LRI}${percent_text(rule.percent_bp)}%${PDI} من المستحق`;
    case "per_hour":
      return `${format_money(rule.rate)} د.ل للساعة`;
    case "per_session":
      return `${format_money(rule.rate)} د.ل للحصة`;
    case "fixed":
      return `${format_money(rule.amount)} د.ل ${rule.when === "monthly" ? "شهرياً" : "للمجموعة"}`;
    default:
      return "";
  }
}

/** How a person is paid: the salary, the default rule, or both. */
export function describe_person_pay(person: Pick<Instructor, "kind" | "salary" | "default_pay_rule">): string {
  const salary = person.salary ? `راتب ${format_money(person.salary.amount)} د.ل شهرياً` : "";
  if (person.kind === "staff") return salary || "—";
  const rule = person.default_pay_rule;
  if (!salary) return describe_pay_rule(rule);
  const no_share = (rule?.kind === "percent_collected" || rule?.kind === "percent_billed") && rule.percent_bp === 0;
  return no_share || !rule ? salary : `${salary} + ${describe_pay_rule(rule)}`;
}

/**
 * The screens' own check of a rule: stricter than the native one, which also takes zero. The
 * first message that applies, or null when the rule passes.
 */
export function check_pay_rule(rule: PayRule): string | null {
  switch (rule.kind) {
    case "percent_collected":
    case "percent_billed":
      return rule.percent_bp <= 0 || rule.percent_bp > 10000 ? "النسبة بين 1 و100." : null;
    case "per_hour":
    case "per_session":
      return rule.rate <= 0 ? "اكتب المبلغ." : null;
    case "fixed":
      return rule.amount <= 0 ? "اكتب المبلغ." : null;
  }
}

const ARABIC_POINT = /٫/g;
const DECIMAL = /^(\d*)(?:\.(\d*))?$/;

/**
 * A typed percentage in basis points: the text is reduced to its digits and points, read as a
 * decimal number, and multiplied by 100 with halves rounded up; anything that does not read as one
 * number gives 0. The decimal is read exactly, so 0.285 gives 29 (a binary double would give 28).
 */
export function percent_to_basis_points(typed: string): number {
  const text = typed
    .replace(/[٠-٩]/g, (d) => String(d.charCodeAt(0) - 0x0660))
    .replace(ARABIC_POINT, ".")
    .replace(/[^0-9.]/g, "");
  const match = DECIMAL.exec(text);
  if (!match || (match[1] === "" && (match[2] ?? "") === "")) return 0;
  const fraction = (match[2] ?? "").padEnd(3, "0");
  const hundredths = BigInt(match[1] || "0") * 100n + BigInt(fraction.slice(0, 2));
  const rounded = hundredths + (Number(fraction[2]) >= 5 ? 1n : 0n);
  return Number(rounded > BigInt(Number.MAX_SAFE_INTEGER) ? BigInt(Number.MAX_SAFE_INTEGER) : rounded);
}
