// The form of a dialog that edits one record: it starts afresh from the record (or the values of a
// new one) each time the dialog opens or is given another record, and nothing carries over from an
// earlier opening.
import { useState, type Dispatch, type SetStateAction } from "react";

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
