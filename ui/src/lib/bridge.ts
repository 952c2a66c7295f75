// The page's only road to the native side: `invoke_command` over the bridge the shell injects,
// and `UiError`, the one error value every failed call becomes.
import type { CallArgs, CommandName, CommandResult } from "./commands";

export type { CommandName } from "./commands";

export type ErrorCode =
  | "validation" | "not_found" | "forbidden" | "internal" | "period_locked"
  | "approval_invalid" | "needs_approval" | "schedule_conflict";

/** A refused command as the native side sends it (codes beyond the known ones pass unchanged). */
export interface ErrorRecord {
  code: ErrorCode | (string & Record<never, never>);
  message_ar: string;
  field?: string;
}

export interface ZuvoBridge {
  invoke(cmd: string, args: object, options?: object): Promise<unknown>;
  /** False when the served page was opened without its key (see `bridge_has_key`). */
  readonly keyed?: boolean;
}

declare global {
  interface Window {
    __ZUVO_BRIDGE__?: ZuvoBridge;
  }
}

export const BRIDGE_UNREACHABLE = "تعذّر الاتصال بمحرك البرنامج.";

/**
 * Whether the page may call the program. The served page's bridge takes its key from the address
 * the program printed ("#key=…"); a tab opened at the bare address has none, and must call nothing.
 */
export function bridge_has_key(): boolean {
  return typeof window === "undefined" || window.__ZUVO_BRIDGE__?.keyed !== false;
}

export class UiError extends Error {
  readonly error: ErrorRecord;

  constructor(record: ErrorRecord) {
    super(record.message_ar);
    this.name = "UiError";
    this.error = record;
  }

  get code(): string {
    return this.error.code;
  }
}

export function is_ui_error(value: unknown): value is UiError {
  return value instanceof UiError;
}

function is_error_record(value: unknown): value is ErrorRecord {
  return typeof value === "object" && value !== null && Boolean((value as { code?: unknown }).code);
}

/**
 * Calls one native command and hands its JSON result back untouched. A rejection carrying an error
 * record becomes that `UiError`; anything else (the bridge's own plain-text refusals, a dropped call,
 * no bridge at all) becomes `internal` with one fixed text, never the native detail.
 */
export function invoke_command<N extends CommandName>(cmd: N, ...[args]: CallArgs<N>): Promise<CommandResult<N>> {
  // The map types the answer; the page hands it on as it came (the browser tests check its shape).
  return call_bridge(cmd, args) as Promise<CommandResult<N>>;
}

/** A result's JSON text, not yet parsed: its UTF-8 bytes over HTTP, a string in the window. */
export type AnswerText = ArrayBuffer | string;

/**
 * Like `invoke_command`, but hands the result back as its JSON text, for a long answer to be parsed
 * off the page's thread; refusals become the same `UiError`s.
 */
export async function invoke_command_text<N extends CommandName>(cmd: N, ...[args]: CallArgs<N>): Promise<AnswerText> {
  const answer = await call_bridge(cmd, args, { text: true });
  if (typeof answer === "string" || answer instanceof ArrayBuffer) return answer;
  throw new UiError({ code: "internal", message_ar: BRIDGE_UNREACHABLE });
}

async function call_bridge(cmd: string, args: object | undefined, options?: { text: true }): Promise<unknown> {
  const bridge = typeof window === "undefined" ? undefined : window.__ZUVO_BRIDGE__;
  try {
    if (!bridge || typeof bridge.invoke !== "function") throw new Error("bridge missing");
    return await bridge.invoke(cmd, args ?? {}, options);
  } catch (rejection) {
    if (is_error_record(rejection)) throw new UiError(rejection);
    throw new UiError({ code: "internal", message_ar: BRIDGE_UNREACHABLE });
  }
}
