// Toasts: short messages at the bottom left, each removed 3,800 ms after it was shown. They stay
// above the modal dialogs too: those live in the platform's top layer, which no z-index reaches, so
// the column is a manual popover lifted back to the top of that layer when a toast or a dialog shows.
import { useCallback, useEffect, useRef, useState, type ReactNode } from "react";
import { CircleAlert, CircleCheck } from "lucide-react";
import { ToastContext, type ShowToast, type ToastTone } from "../lib/toast";

export { useToast, type ShowToast, type ToastTone } from "../lib/toast";

export const TOAST_LIFETIME_MS = 3800;

/** Sent on the document by a modal dialog as it opens, so that the toasts can go back above it. */
export const DIALOG_OPENED_EVENT = "zv-dialog-opened";

/** Puts the toast column last in the top layer, where the platform supports popovers. */
function lift(column: HTMLElement | null): void {
  if (!column || typeof column.showPopover !== "function") return;
  if (!column.hasAttribute("popover")) column.setAttribute("popover", "manual");
  if (column.matches(":popover-open")) column.hidePopover();
  column.showPopover();
}

interface Toast {
  id: number;
  text: string;
  tone: ToastTone;
}

export function ToastProvider({ children }: { children: ReactNode }) {
  const [toasts, set_toasts] = useState<Toast[]>([]);
  const timers = useRef(new Set<ReturnType<typeof setTimeout>>());
  const column = useRef<HTMLDivElement>(null);

  useEffect(() => {
    const pending = timers.current;
    return () => pending.forEach(clearTimeout);
  }, []);

  useEffect(() => {
    const lift_if_shown = () => {
      if (column.current?.childElementCount) lift(column.current);
    };
    document.addEventListener(DIALOG_OPENED_EVENT, lift_if_shown);
    return () => document.removeEventListener(DIALOG_OPENED_EVENT, lift_if_shown);
  }, []);

  // A new toast may follow a dialog that opened after the last lift.
  const count = toasts.length;
  const last = toasts[count - 1]?.id;
  useEffect(() => {
    if (count > 0) lift(column.current);
  }, [count, last]);

  const show = useCallback<ShowToast>((text, tone = "ok") => {
    const id = Date.now() + Math.random();
    set_toasts((list) => [...list, { id, text, tone }]);
    const timer = setTimeout(() => {
      timers.current.delete(timer);
      set_toasts((list) => list.filter((toast) => toast.id !== id));
    }, TOAST_LIFETIME_MS);
    timers.current.add(timer);
  }, []);

  return (
    <ToastContext.Provider value={show}>
      {children}
      <div ref={column} className="zv-toasts" role="status" aria-live="polite">
        {toasts.map((toast) => (
          <div key={toast.id} className={toast.tone === "error" ? "zv-toast zv-toast--error" : "zv-toast"}>
            {toast.tone === "ok" ? <CircleCheck aria-hidden="true" /> : <CircleAlert aria-hidden="true" />}
            <span>{toast.text}</span>
          </div>
        ))}
      </div>
    </ToastContext.Provider>
  );
}
