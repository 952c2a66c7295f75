// The enrolment screen's rules that turn what the user chose into the enrolment input: the
// discount record, the percent field's reading, the schedule summary of a group and when
// confirming is allowed. Pure functions, so that each rule is tested on its own.
import { format_time_range, WEEKDAY_NAMES } from "../../lib/format";
import type { DiscountIn, DiscountType, EnrollIn, GroupDetail } from "../../lib/types";

export type DiscountMode = "none" | "type" | "percent" | "fixed";
export type Plan = "full" | "equal_installments";

export interface EnrollChoices {
  student_id?: string;
  group_id?: string;
  plan: Plan;
  count: number;
  first_due: string;
  mode: DiscountMode;
  type_id: string;
  /** Percent: thousandths of a percent (12.5 % is 12500); fixed: dirhams. */
  value: number | null;
  reason: string;
  fee_ids: readonly string[];
}

/** The discount the choices make, or none; a discount is in effect exactly when there is one. */
export function discount_record(choices: EnrollChoices, types: readonly DiscountType[]): DiscountIn | undefined {
  if (choices.mode === "type") {
    const type = types.find((t) => t.id === choices.type_id);
    return type ? { type_id: type.id, kind: type.kind, value: type.value, reason: type.name } : undefined;
  }
  if (choices.value === null) return undefined;
  if (choices.mode === "percent") return { kind: "percent", value: Math.round(choices.value / 10), reason: choices.reason };
  if (choices.mode === "fixed") return { kind: "fixed", value: choices.value, reason: choices.reason };
  return undefined;
}

/** The enrolment input, only while both a student and a group are chosen. */
export function enroll_input(choices: EnrollChoices, group: GroupDetail | undefined, types: readonly DiscountType[]): EnrollIn | null {
  if (!choices.student_id || !choices.group_id) return null;
  const input: EnrollIn = {
    student_id: choices.student_id,
    group_id: choices.group_id,
    plan: group?.pricing_type === "monthly" ? "full" : choices.plan,
    installments_count: choices.count,
    first_due_date: choices.first_due,
    fee_items: choices.fee_ids.map((fee_item_id) => ({ fee_item_id, qty: 1 })),
  };
  const discount = discount_record(choices, types);
  if (discount) input.discount = discount;
  return input;
}

/** The percent field's text: the value as a plain number of percent, empty while there is none. */
export function percent_text(value: number | null): string {
  return value === null ? "" : String(value / 1000);
}

/** A typed percentage: above 0 and at most 100, in thousandths of a percent; otherwise none. */
export function read_percent(text: string): number | null {
  const percent = Number(text);
  if (text.trim() === "" || !Number.isFinite(percent) || percent <= 0 || percent > 100) return null;
  return Math.round(percent * 1000);
}

/** Weekdays of the group's slots and the first slot's hours, apart; null for a group without slots. */
export function schedule_parts(group: Pick<GroupDetail, "slots">): { days: string; hours: string } | null {
  if (group.slots.length === 0) return null;
  const days: number[] = [];
  for (const slot of group.slots) if (!days.includes(slot.weekday)) days.push(slot.weekday);
  const first = group.slots[0];
  return { days: days.map((day) => WEEKDAY_NAMES[day] ?? "").join("، "), hours: format_time_range(first.start, first.end) };
}

/** Weekdays of the group's slots and the first slot's hours: "الأحد، الثلاثاء · 16:00–18:00". */
export function schedule_summary(group: Pick<GroupDetail, "slots">): string {
  const parts = schedule_parts(group);
  return parts ? `${parts.days} · ${parts.hours}` : "";
}

/** The monthly billing day of a first due date: its day, 28 when it is above 28. */
export function billing_day(first_due: string): number {
  return Math.min(Number(first_due.slice(8, 10)) || 1, 28);
}

export interface ConfirmState {
  has_quote: boolean;
  group_full: boolean;
  pay_now: number | null;
  method: "cash" | "transfer";
  reference: string;
  mode: DiscountMode;
  value: number | null;
  reason: string;
  committing: boolean;
  /** A typed amount or date on screen is wrong. */
  entry_problem: boolean;
}

/** Whether the reason of a typed discount is too short (fewer than 3 characters once trimmed). */
export function reason_missing(mode: DiscountMode, value: number | null, reason: string): boolean {
  return (mode === "percent" || mode === "fixed") && value !== null && reason.trim().length < 3;
}

export function can_confirm(state: ConfirmState): boolean {
  const paying = state.pay_now !== null && state.pay_now > 0;
  return (
    state.has_quote &&
    !state.group_full &&
    !(paying && state.method === "transfer" && state.reference.trim() === "") &&
    !reason_missing(state.mode, state.value, state.reason) &&
    !state.entry_problem &&
    !state.committing
  );
}

/**
 * Whether a field the user can see holds a wrong amount or date: the first due date (shown with the
 * instalment plan of a non-monthly group), the fixed discount and the amount paid today.
 */
export function entry_problem(
  problems: Readonly<Record<string, string | null>>,
  choices: Pick<EnrollChoices, "plan" | "mode">,
  group: Pick<GroupDetail, "pricing_type"> | undefined,
): boolean {
  const dated = group !== undefined && group.pricing_type !== "monthly" && choices.plan === "equal_installments";
  return Boolean((dated && problems.first_due) || (choices.mode === "fixed" && problems.discount) || (group && problems.pay_now));
}
