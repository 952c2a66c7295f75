// A stand-in for the shell's bridge in unit tests: answers each command from a table and records
// every call with its arguments.
import type { ZuvoBridge } from "../lib/bridge";

export type Handler = (args: Record<string, unknown>) => unknown;

export interface FakeBridge {
  calls: Array<{ cmd: string; args: Record<string, unknown> }>;
  names: () => string[];
  /** Replaces or adds answers; a handler that throws makes the call reject with that value. */
  answer: (handlers: Record<string, Handler>) => void;
}

/** A rejection value for a handler to throw: an error record as the native side sends it. */
export function refusal(code: string, message_ar: string, field?: string) {
  return field ? { code, message_ar, field } : { code, message_ar };
}

export function install_fake_bridge(handlers: Record<string, Handler> = {}): FakeBridge {
  const table: Record<string, Handler> = { ...handlers };
  const calls: FakeBridge["calls"] = [];
  const bridge: ZuvoBridge = {
    invoke(cmd, args, options) {
      calls.push({ cmd, args: args as Record<string, unknown> });
      const handler = table[cmd];
      if (!handler) return Promise.reject(`Command ${cmd} not found`);
      try {
        // As the shell's bridge: a result asked for as text comes unparsed.
        const as_text = (options as { text?: boolean } | undefined)?.text === true;
        return Promise.resolve(handler(args as Record<string, unknown>)).then((result) => (as_text ? JSON.stringify(result) : result));
      } catch (rejection) {
        return Promise.reject(rejection);
      }
    },
  };
  window.__ZUVO_BRIDGE__ = bridge;
  return {
    calls,
    names: () => calls.map((call) => call.cmd),
    answer: (more) => Object.assign(table, more),
  };
}

export function remove_fake_bridge() {
  delete window.__ZUVO_BRIDGE__;
}
