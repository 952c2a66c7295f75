// The approval flow around a write that may need a manager's consent: send it without approval;
// on `needs_approval` open the approval dialog and send the very same write again with the
// manager's approval; other failures go where the screen says. A write that always needs consent
// opens the dialog first and is sent only with the approval.
import { useCallback, useEffect, useRef, useState } from "react";
import { is_ui_error } from "./bridge";
import { error_text, SAVE_FAILED } from "./errors";
import type { ApprovalIn } from "./types";

export type ApprovalWrite<T> = (approval: ApprovalIn | null) => Promise<T>;

export interface ApprovalFlowOptions<T> {
  on_success: (result: T) => void;
  /** A failure of the first attempt other than `needs_approval` (the dialog stays closed). */
  on_first_failure: (error: unknown) => void;
  /**
   * A failure while the dialog is open. Return the text for the dialog's password line, or null
   * when the screen showed it elsewhere. By default every failure lands on the dialog.
   */
  on_dialog_failure?: (error: unknown) => string | null;
  /** The text for a dialog failure that carries no error record. */
  fallback?: string;
}

export interface ApprovalFlow {
  /** Starts the action: sends the write with `approval` null. */
  start: (write: ApprovalWrite<unknown>) => void;
  /**
   * Starts an action that always needs a manager's approval: opens the dialog at once, and the
   * write is sent only with the approval typed there (every failure then lands on the dialog).
   */
  ask: (write: ApprovalWrite<unknown>) => void;
  /** Whether a send (first or approved) is pending. */
  pending: boolean;
  /** Props for `ApprovalDialog` (the caller adds `action` and `summary`). */
  dialog: {
    open: boolean;
    error: string | null;
    busy: boolean;
    onApprove: (approval: ApprovalIn) => void;
    onClose: () => void;
    onClearError: () => void;
  };
}

export function useApprovalFlow<T>(options: ApprovalFlowOptions<T>): ApprovalFlow {
  const [open, set_open] = useState(false);
  const [error, set_error] = useState<string | null>(null);
  const [pending, set_pending] = useState(false);
  const write_ref = useRef<ApprovalWrite<unknown> | null>(null);
  const in_flight = useRef(false);
  // The send reads the screen's handlers as they are when its answer comes.
  const options_ref = useRef(options);
  useEffect(() => {
    options_ref.current = options;
  });

  const send = useCallback(async (approval: ApprovalIn | null) => {
    const write = write_ref.current;
    if (!write || in_flight.current) return;
    in_flight.current = true;
    set_pending(true);
    try {
      const result = (await write(approval)) as T;
      set_open(false);
      set_error(null);
      write_ref.current = null;
      options_ref.current.on_success(result);
    } catch (failure) {
      const opts = options_ref.current;
      if (approval === null) {
        if (is_ui_error(failure) && failure.error.code === "needs_approval") {
          set_error(null);
          set_open(true);
        } else {
          write_ref.current = null;
          opts.on_first_failure(failure);
        }
      } else {
        const text = opts.on_dialog_failure
          ? opts.on_dialog_failure(failure)
          : error_text(failure, opts.fallback ?? SAVE_FAILED);
        set_error(text);
      }
    } finally {
      in_flight.current = false;
      set_pending(false);
    }
  }, []);

  const start = useCallback(
    (write: ApprovalWrite<unknown>) => {
      if (in_flight.current) return;
      write_ref.current = write;
      set_error(null);
      void send(null);
    },
    [send],
  );

  const ask = useCallback((write: ApprovalWrite<unknown>) => {
    if (in_flight.current) return;
    write_ref.current = write;
    set_error(null);
    set_open(true);
  }, []);

  const onApprove = useCallback(
    (approval: ApprovalIn) => {
      set_error(null);
      void send(approval);
    },
    [send],
  );

  const onClose = useCallback(() => {
    // Cancelling drops the write; nothing is sent.
    write_ref.current = null;
    set_open(false);
    set_error(null);
  }, []);

  const onClearError = useCallback(() => set_error(null), []);

  return { start, ask, pending, dialog: { open, error, busy: pending && open, onApprove, onClose, onClearError } };
}
