// A settled copy of a changing value: it catches up once the value has stayed the same for the
// delay (the student search waits 160 ms after the last keystroke).
import { useCallback, useEffect, useState } from "react";

export const SEARCH_SETTLE_MS = 160;

/** The settled copy, and a function that settles it at once on a given value (Enter in a search). */
export function useSettled<T>(value: T, delay_ms: number = SEARCH_SETTLE_MS): [T, (now: T) => void] {
  const [settled, set_settled] = useState(value);
  useEffect(() => {
    const timer = setTimeout(() => set_settled(value), delay_ms);
    return () => clearTimeout(timer);
  }, [value, delay_ms]);
  const settle_now = useCallback((now: T) => set_settled(now), []);
  return [settled, settle_now];
}

export function useDebounce<T>(value: T, delay_ms: number = SEARCH_SETTLE_MS): T {
  return useSettled(value, delay_ms)[0];
}
