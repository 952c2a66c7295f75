// The form of a dialog that edits one record, and what its fields say is wrong. The form starts
// afresh from the record (or the values of a new one) each time the dialog opens or is given
// another record, and nothing carries over from an earlier opening.
import { useCallback, useState, type Dispatch, type SetStateAction } from "react";

/**
 * `make` builds the form from the record (null for a new one); `on_reset` runs with each fresh start
 * (a form drops its error messages there).
 */
export function useDialogForm<Row, Form>(
  open: boolean,
  row: Row | null,
  make: (row: Row | null) => Form,
  on_reset?: () => void,
): [Form, Dispatch<SetStateAction<Form>>] {
  const [form, set_form] = useState<Form>(() => make(row));
  const [shown_for, set_shown_for] = useState({ open, row });
  if (shown_for.open !== open || shown_for.row !== row) {
    set_shown_for({ open, row });
    if (open) {
      set_form(make(row));
      on_reset?.();
    }
  }
  return [form, set_form];
}

/**
 * What the form's own fields say is wrong with what is typed in them (a date that is no day, an
 * amount that is no number): each field shows its words itself; the form sends nothing while any
 * field has some.
 */
export function useFieldProblems() {
  const [problems, set_problems] = useState<Record<string, string>>({});
  const note = useCallback((field: string, problem: string | null) => {
    set_problems((current) => {
      if ((current[field] ?? null) === problem) return current;
      const { [field]: _old, ...rest } = current;
      return problem === null ? rest : { ...rest, [field]: problem };
    });
  }, []);
  const clear = useCallback(() => set_problems({}), []);
  return { any: Object.keys(problems).length > 0, note, clear };
}

/**
 * The change of a date field whose day is never empty: an emptied field stands for the default day
 * again, and a day typed wrong keeps the last good one (the field says what is wrong, and `note`, when
 * given, hears it so that the form can hold its send).
 */
export function day_or_default(set: (day: string) => void, fallback: () => string, note?: (problem: string | null) => void) {
  return (day: string | null, problem: string | null) => {
    note?.(problem);
    if (day !== null || problem === null) set(day ?? fallback());
  };
}
