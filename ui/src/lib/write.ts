// The one way a screen sends a write: the command goes through the client, a success keeps the query
// cache by the cache-upkeep table, and a failure lands where the rules say (on the form field the
// refusal names, on the form's own error line, or in an error toast). Screens do not hand-roll it.
import { useCallback, useRef } from "react";
import { useMutation, useQueryClient } from "@tanstack/react-query";
import { useBackend, type NativeBackend } from "./backend";
import { SAVE_FAILED, useFormErrors, type FormErrors } from "./errors";
import { after_write, type WriteName } from "./query";

export interface WriteOptions<Vars, Result> {
  /** The write's row in the cache-upkeep table (a command name). */
  write: WriteName;
  /** Sends the write through the command client. */
  send: (backend: NativeBackend, vars: Vars) => Promise<Result>;
  /** The form's own field names: a refusal naming one of them stands on that field. */
  fields?: readonly string[];
  /** The form shows other failures on its own error line; without it they become error toasts. */
  line?: boolean;
  /** The text for a failure that carries no error record (default "تعذّر الحفظ."). */
  fallback?: string;
  /** Runs after the cache upkeep of a success. */
  on_success?: (result: Result, vars: Vars) => void;
}

export interface Write<Vars, Result> extends FormErrors {
  /** Sends the write (not while one is pending) and shows its failure by the rules. */
  submit: (vars: Vars) => void;
  /**
   * Sends the write and keeps the cache on success, leaving a failure to the caller: the road of a
   * write that may need a manager's approval (`useApprovalFlow` decides where its failures go).
   */
  run: (vars: Vars) => Promise<Result>;
  pending: boolean;
}

export function useWrite<Vars, Result>(options: WriteOptions<Vars, Result>): Write<Vars, Result> {
  const backend = useBackend();
  const client = useQueryClient();
  const errors = useFormErrors(options.fields ?? [], { line: options.line, fallback: options.fallback });
  const { write, send, on_success } = options;
  const mutation = useMutation({
    mutationFn: (vars: Vars) => send(backend, vars),
    onSuccess: async (result, vars) => {
      await after_write(write, client, backend);
      on_success?.(result, vars);
    },
    // What was sent (a new account's password, a manager's approval) is not kept once the write
    // has settled: the mutation cache drops it at once, and `forget` empties this hook's state.
    gcTime: 0,
  });
  const { mutate, mutateAsync, isPending, reset: forget } = mutation;
  const { clear, show_failure } = errors;
  // A write is never sent twice at once (a double click, Enter pressed again before the page redraws).
  const in_flight = useRef(false);

  const submit = useCallback(
    (vars: Vars) => {
      if (in_flight.current) return;
      in_flight.current = true;
      clear();
      mutate(vars, {
        onError: show_failure,
        onSettled: () => {
          in_flight.current = false;
          forget();
        },
      });
    },
    [clear, mutate, show_failure, forget],
  );
  const run = useCallback((vars: Vars) => mutateAsync(vars).finally(forget), [mutateAsync, forget]);

  return { ...errors, submit, run, pending: isPending };
}

export interface SaveOptions<Vars, Result> {
  /** The save's row in the cache-upkeep table: what a success makes stale. */
  write: WriteName;
  send: (backend: NativeBackend, vars: Vars) => Promise<Result>;
  /** The form's own field names: a refusal naming one of them stands under that field. */
  fields: readonly string[];
  /** Runs with the saved record once the cache is kept (a toast, closing the dialog). */
  on_success: (result: Result, vars: Vars) => void;
}

/**
 * The save of a dialog's form. A success keeps the cache and runs the success step; a refusal that
 * names one of the form's fields replaces the form's errors by that one message; any other refusal
 * (a field the form has no control for included, so that a save never fails unseen) is an error
 * toast with its text, and a failure without an error record the toast "تعذّر الحفظ.".
 */
export function useSaveMutation<Vars, Result>(options: SaveOptions<Vars, Result>): Write<Vars, Result> {
  return useWrite({ ...options, fallback: SAVE_FAILED });
}
