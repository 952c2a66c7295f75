// Toasts: short messages at the bottom left, each removed 3,800 ms after it was shown.
import { createContext, useCallback, useContext, useEffect, useRef, useState, type ReactNode } from "react";
import { CircleAlert, CircleCheck } from "lucide-react";

export type ToastTone = "ok" | "error";
export type ShowToast = (text: string, tone?: ToastTone) => void;

export const TOAST_LIFETIME_MS = 3800;

interface Toast {
  id: number;
  text: string;
  tone: ToastTone;
}

const ToastContext = createContext<ShowToast | null>(null);
const ignore: ShowToast = () => {};

/** show(text, tone); does nothing outside a `ToastProvider`. */
export function useToast(): ShowToast {
  return useContext(ToastContext) ?? ignore;
}

export function ToastProvider({ children }: { children: ReactNode }) {
  const [toasts, set_toasts] = useState<Toast[]>([]);
  const timers = useRef(new Set<ReturnType<typeof setTimeout>>());

  useEffect(() => {
    const pending = timers.current;
    return () => pending.forEach(clearTimeout);
  }, []);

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
      <div className="zv-toasts" role="status" aria-live="polite">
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
