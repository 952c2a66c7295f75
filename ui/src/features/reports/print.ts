// Printing the report sheet: the web view's own page printing; the print style sheet keeps only the
// sheet, on A4. On screen the sheet draws only the rows in view, so every row has to be drawn before
// the page is printed. From the print button the rows are drawn a part per frame (the largest report
// has tens of thousands), then the page prints; from the engine's own print command (Ctrl+P) they are
// drawn at once, since printing starts as soon as that event returns.
import { useEffect, useState } from "react";
import { flushSync } from "react-dom";

/** "preparing": the rows are being drawn for a print asked for by the button; "on": printing. */
export type PrintState = "off" | "preparing" | "on";

let state: PrintState = "off";
const watchers = new Set<(state: PrintState) => void>();
/** The sheets on the page that draw their rows for a print (none: the page prints at once). */
let tables = 0;

function set_state(next: PrintState, at_once = false) {
  state = next;
  const tell = () => watchers.forEach((watcher) => watcher(next));
  if (at_once) flushSync(tell);
  else tell();
}

/** The print button: every row drawn first, then the page printed. */
export function print_report(): void {
  if (tables === 0) {
    window.print();
    return;
  }
  if (state === "off") set_state("preparing");
}

/** Called by a sheet once every row is drawn for the print the button asked for. */
export function rows_ready_for_print(): void {
  if (state !== "preparing") return;
  set_state("on");
  window.print();
}

/** The print state, redrawn as it changes; `table` marks a sheet that draws its rows for the print. */
export function usePrinting(table = false): PrintState {
  const [current, set_current] = useState<PrintState>(state);
  useEffect(() => {
    const before = () => set_state("on", true);
    const after = () => set_state("off");
    watchers.add(set_current);
    if (table) tables += 1;
    window.addEventListener("beforeprint", before);
    window.addEventListener("afterprint", after);
    return () => {
      watchers.delete(set_current);
      if (table) tables -= 1;
      window.removeEventListener("beforeprint", before);
      window.removeEventListener("afterprint", after);
      if (watchers.size === 0) state = "off";
    };
  }, [table]);
  return current;
}
