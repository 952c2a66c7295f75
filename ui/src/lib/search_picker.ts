// A search box with a list of matches that the keyboard drives: the typed text settles after a pause,
// its matches are read through the query cache, arrows move the active row, Enter chooses it.
//
// Only rows read for the text now in the box can be chosen. While a newer text settles, the rows of
// the older one stay on screen (so the list does not flicker) but a click on them does nothing, and
// Enter waits: it chooses the first row of the new text once those rows arrive, or nothing when
// there is none. A cashier who types a phone and presses Enter at once gets that phone's student,
// never the one the previous search showed.
import { useEffect, useRef, useState, type KeyboardEvent } from "react";
import { useQuery, useQueryClient } from "@tanstack/react-query";
import { useSettled } from "./debounce";

export interface SearchPickerOptions<Row> {
  /** The query key under which a settled text's rows are cached. */
  query_key: (text: string) => readonly unknown[];
  /** Reads the rows of a settled text (never called for a blank one). */
  read: (text: string) => Promise<Row[]>;
  /** What choosing a row does; the typed text is cleared first. */
  on_choose: (row: Row) => void;
}

export interface SearchPicker<Row> {
  typed: string;
  set_typed: (text: string) => void;
  /** The rows on screen: those of the settled text, which may be older than the typed one. */
  rows: readonly Row[];
  /** Whether the rows on screen belong to the text now in the box (only then can one be chosen). */
  current: boolean;
  /** Whether the list is open: the typed text is not blank. */
  open: boolean;
  /** The typed text has settled, its read is done and found nothing. */
  no_match: boolean;
  active: number;
  set_active: (index: number) => void;
  /** Chooses a row, when it belongs to the text now in the box; returns whether it did. */
  choose: (row: Row) => boolean;
  /** Runs an action on a row (a row's own buttons) under the same rule as `choose`. */
  act: (row: Row, action: (row: Row) => void) => boolean;
  /** Arrows, Enter and Escape in the search box. */
  on_key: (event: KeyboardEvent<HTMLInputElement>) => void;
}

export function useSearchPicker<Row>({ query_key, read, on_choose }: SearchPickerOptions<Row>): SearchPicker<Row> {
  const [typed, set_typed_text] = useState("");
  const [settled, settle_now] = useSettled(typed);
  // The active row belongs to one settled text: a new settled text starts again at the first row.
  const [active_of, set_active_of] = useState({ text: settled, index: 0 });
  const active = active_of.text === settled ? active_of.index : 0;
  const set_active = (index: number) => set_active_of({ text: settled, index });
  const client = useQueryClient();
  // The text in the box as the last event left it, and the text an early Enter waits on.
  const latest = useRef("");
  const waiting_for = useRef<string | null>(null);
  // A search that leaves the screen (its dialog closed, the page moved on) drops a waiting Enter.
  useEffect(
    () => () => {
      waiting_for.current = null;
    },
    [],
  );

  const wanted = settled.trim() !== "";
  const search = useQuery({ queryKey: query_key(settled), queryFn: () => read(settled), enabled: wanted });
  const rows = wanted ? (search.data ?? []) : [];
  const answered = search.data !== undefined || search.isError;
  const current = settled === typed && (!wanted || answered);
  const open = typed.trim() !== "";

  const set_typed = (text: string) => {
    latest.current = text;
    set_typed_text(text);
  };
  const take = (row: Row, action: (row: Row) => void) => {
    set_typed("");
    action(row);
  };
  const act = (row: Row, action: (row: Row) => void) => {
    if (!current) return false;
    take(row, action);
    return true;
  };
  const choose = (row: Row) => act(row, on_choose);

  /** Enter before the typed text's rows are at hand: read them now, then choose the first, if any. */
  const choose_when_read = (text: string) => {
    if (waiting_for.current === text) return;
    waiting_for.current = text;
    settle_now(text);
    const done = (found: readonly Row[]) => {
      if (waiting_for.current !== text) return;
      waiting_for.current = null;
      // Typing on meanwhile (or Escape) drops the Enter.
      if (latest.current === text && found[0]) take(found[0], on_choose);
    };
    client.fetchQuery({ queryKey: query_key(text), queryFn: () => read(text) }).then(done, () => done([]));
  };

  const on_key = (event: KeyboardEvent<HTMLInputElement>) => {
    if (event.key === "ArrowDown") {
      event.preventDefault();
      set_active(Math.min(active + 1, rows.length - 1));
    } else if (event.key === "ArrowUp") {
      event.preventDefault();
      set_active(Math.max(active - 1, 0));
    } else if (event.key === "Enter") {
      if (!open) return;
      event.preventDefault();
      if (current) {
        const row = rows[active];
        if (row) take(row, on_choose);
        return;
      }
      choose_when_read(typed);
    } else if (event.key === "Escape") {
      // With text to clear, Escape only clears it (a dialog around the search stays open).
      if (typed !== "") {
        event.preventDefault();
        event.stopPropagation();
      }
      set_typed("");
    }
  };

  return {
    typed,
    set_typed,
    rows,
    current,
    open,
    no_match: open && current && !search.isFetching && rows.length === 0,
    active,
    set_active,
    choose,
    act,
    on_key,
  };
}
