// A settled copy of a changing value: it catches up once the value has stayed the same for the
// delay (the student search waits 160 ms after the last keystroke).
import { useEffect, useState } from "react";

export const SEARCH_SETTLE_MS = 160;

export function useDebounce<T>(value: T, delay_ms: number = SEARCH_SETTLE_MS): T {
  const [settled, set_settled] = useState(value);
  useEffect(() => {
    const timer = setTimeout(() => set_settled(value), delay_ms);
    return () => clearTimeout(timer);
  }, [value, delay_ms]);
  return settled;
}
