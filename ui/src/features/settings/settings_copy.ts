// The settings screen's working copy of the centre record: what differs from the stored record,
// and the change set a save sends.
import { normalize_phone_input } from "../../lib/format";
import type { CenterUpdate, CenterView } from "../../lib/types";

/** Two JSON values equal in every key, nested objects and lists included. */
export function same_value(a: unknown, b: unknown): boolean {
  if (a === b) return true;
  if (typeof a !== "object" || typeof b !== "object" || a === null || b === null) return false;
  if (Array.isArray(a) !== Array.isArray(b)) return false;
  const keys_a = Object.keys(a).filter((key) => (a as Record<string, unknown>)[key] !== undefined);
  const keys_b = Object.keys(b).filter((key) => (b as Record<string, unknown>)[key] !== undefined);
  if (keys_a.length !== keys_b.length) return false;
  return keys_a.every((key) => same_value((a as Record<string, unknown>)[key], (b as Record<string, unknown>)[key]));
}

const OPTIONAL_TEXTS = ["address", "email", "receipt_footer"] as const;

/** An optional text left empty is the same as none: typing one and clearing it changes nothing. */
function comparable(center: CenterView): CenterView {
  const copy = { ...center };
  for (const key of OPTIONAL_TEXTS) if (copy[key] === "") delete copy[key];
  return copy;
}

/** Whether the working copy differs from the stored record. */
export function copy_changed(stored: CenterView, copy: CenterView): boolean {
  return !same_value(comparable(stored), comparable(copy));
}

/**
 * The keys of the working copy that differ from the stored record, objects and the phone list
 * whole. A removed logo is present without a value; the first phone goes in its stored form when
 * it reads as a Libyan number, else as typed (a blank one the centre drops).
 */
export function change_set(stored: CenterView, copy: CenterView): CenterUpdate {
  const changes: Record<string, unknown> = {};
  const before = comparable(stored);
  const after = comparable(copy);
  const keys = new Set([...Object.keys(before), ...Object.keys(after)]) as Set<keyof CenterView>;
  for (const key of keys) {
    if (same_value(before[key], after[key])) continue;
    // A cleared optional text goes as empty text, which the centre reads as "remove it".
    changes[key] = copy[key] ?? (key === "logo_data_url" ? undefined : "");
  }
  if (stored.logo_data_url && !copy.logo_data_url) changes.logo_data_url = undefined;
  if (Array.isArray(changes.phones)) {
    const [first = "", ...rest] = changes.phones as string[];
    changes.phones = [normalize_phone_input(first) ?? first, ...rest];
  }
  return changes;
}

/**
 * The phone field edits the first phone only; the centre's other phones stay. A field cleared on a
 * centre with no other phone leaves no phone at all, as stored.
 */
export function with_first_phone(phones: readonly string[], typed: string): string[] {
  const rest = phones.slice(1);
  return typed === "" && rest.length === 0 ? [] : [typed, ...rest];
}
