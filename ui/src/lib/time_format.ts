// The page-wide clock format ("24h" or "12h") and the listeners that redraw when it changes.
import { useSyncExternalStore } from "react";

export type TimeFormat = "24h" | "12h";

let current: TimeFormat = "24h";
const listeners = new Set<() => void>();

/** Anything but exactly "12h" means the 24-hour clock. */
export function set_time_format(value: unknown): void {
  const next: TimeFormat = value === "12h" ? "12h" : "24h";
  if (next === current) return;
  current = next;
  for (const listener of [...listeners]) listener();
}

export function current_time_format(): TimeFormat {
  return current;
}

export function subscribe_time_format(listener: () => void): () => void {
  listeners.add(listener);
  return () => {
    listeners.delete(listener);
  };
}

/** The current format; the calling component redraws whenever it changes. */
export function useTimeFormat(): TimeFormat {
  return useSyncExternalStore(subscribe_time_format, current_time_format, current_time_format);
}
