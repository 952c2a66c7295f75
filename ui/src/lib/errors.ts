// Where a failed write is shown: on the form field the refusal names, else as an error toast (or on
// the form's own error line, for the forms that have one), with the screen's fallback text for
// failures that carry no error record.
import { useCallback, useState } from "react";
import { is_ui_error } from "./bridge";
import { useToast } from "./toast";

export const SAVE_FAILED = "تعذّر الحفظ.";

export type ErrorPlace =
  | { kind: "field"; field: string; message: string }
  | { kind: "general"; message: string };

/** Decides where one failure goes; `fields` are the form's own field names. */
export function place_error(error: unknown, fields: readonly string[], fallback: string = SAVE_FAILED): ErrorPlace {
  if (!is_ui_error(error)) return { kind: "general", message: fallback };
  const { field, message_ar } = error.error;
  if (field && fields.includes(field)) return { kind: "field", field, message: message_ar };
  return { kind: "general", message: message_ar };
}

/** The message of any failure, or the fallback for one that carries no error record. */
export function error_text(error: unknown, fallback: string = SAVE_FAILED): string {
  return is_ui_error(error) ? error.error.message_ar : fallback;
}

export interface FormErrors {
  field_errors: Record<string, string>;
  line_error: string | null;
  /** Shows a failure by the rules; a field error replaces the form's other field errors. */
  show_failure: (error: unknown) => void;
  set_field_errors: (errors: Record<string, string>) => void;
  /** Drops one field's error: a form calls it when that field changes. */
  clear_field: (field: string) => void;
  clear: () => void;
}

/**
 * A form's error state. With `line` the form shows general failures on its own error line;
 * without it they become error toasts.
 */
export function useFormErrors(fields: readonly string[], options: { fallback?: string; line?: boolean } = {}): FormErrors {
  const [field_errors, set_field_errors] = useState<Record<string, string>>({});
  const [line_error, set_line_error] = useState<string | null>(null);
  const toast = useToast();
  const { fallback = SAVE_FAILED, line = false } = options;
  const fields_key = fields.join("\u0000");

  const show_failure = useCallback(
    (error: unknown) => {
      const place = place_error(error, fields_key.split("\u0000"), fallback);
      if (place.kind === "field") {
        set_field_errors({ [place.field]: place.message });
        set_line_error(null);
      } else if (line) {
        set_field_errors({});
        set_line_error(place.message);
      } else {
        toast(place.message, "error");
      }
    },
    [fields_key, fallback, line, toast],
  );
  const clear_field = useCallback((field: string) => {
    set_field_errors((shown) => {
      if (!(field in shown)) return shown;
      const { [field]: _dropped, ...rest } = shown;
      return rest;
    });
  }, []);
  const clear = useCallback(() => {
    set_field_errors({});
    set_line_error(null);
  }, []);
  return { field_errors, line_error, show_failure, set_field_errors, clear_field, clear };
}
