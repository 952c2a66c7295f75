// Printing the report sheet: the web view's own page printing; the print style sheet keeps only the
// sheet, on A4. The sheet draws only the rows in view on screen, so it is told to draw every row
// while the page prints, whether printing starts from its button or from the engine (Ctrl+P).
import { useEffect, useState } from "react";
import { flushSync } from "react-dom";

const listeners = new Set<(printing: boolean) => void>();

function tell(printing: boolean) {
  // Drawn at once: the engine lays the page out for print right after this returns.
  flushSync(() => listeners.forEach((listener) => listener(printing)));
}

export function print_report(): void {
  tell(true);
  window.print();
}

/** Whether the page is being printed (from the print button or the engine's own print command). */
export function usePrinting(): boolean {
  const [printing, set_printing] = useState(false);
  useEffect(() => {
    const before = () => tell(true);
    const after = () => tell(false);
    listeners.add(set_printing);
    window.addEventListener("beforeprint", before);
    window.addEventListener("afterprint", after);
    return () => {
      listeners.delete(set_printing);
      window.removeEventListener("beforeprint", before);
      window.removeEventListener("afterprint", after);
    };
  }, []);
  return printing;
}
