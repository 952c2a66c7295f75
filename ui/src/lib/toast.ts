// The toasts' channel: any screen or hook shows a short message through `useToast`, and the toast
// column (components/Toast) provides the channel and draws what goes through it.
import { createContext, useContext } from "react";

export type ToastTone = "ok" | "error";
export type ShowToast = (text: string, tone?: ToastTone) => void;

export const ToastContext = createContext<ShowToast | null>(null);
const ignore: ShowToast = () => {};

/** show(text, tone); does nothing outside a `ToastProvider`. */
export function useToast(): ShowToast {
  return useContext(ToastContext) ?? ignore;
}
