// The modal dialog on the platform's <dialog> element. It never closes itself: Escape and the close
// button ask the caller, who closes it by setting `open` to false. Content exists only while open.
import { useEffect, useId, useLayoutEffect, useRef, type ReactNode } from "react";
import { X } from "lucide-react";
import { Button } from "./Button";
import { DIALOG_OPENED_EVENT } from "./Toast";
import { join_classes } from "../lib/format";

export interface DialogProps {
  open: boolean;
  onClose: () => void;
  title: ReactNode;
  description?: ReactNode;
  footer?: ReactNode;
  wide?: boolean;
  children?: ReactNode;
}

export function Dialog({ open, onClose, title, description, footer, wide, children }: DialogProps) {
  const ref = useRef<HTMLDialogElement>(null);
  const title_id = useId();
  // The platform's events below reach the caller as it is at the latest draw.
  const on_close = useRef(onClose);
  const want_open = useRef(open);
  useEffect(() => {
    on_close.current = onClose;
    want_open.current = open;
  });

  useEffect(() => {
    const dialog = ref.current;
    if (!dialog) return;
    if (open && !dialog.open) {
      if (typeof dialog.showModal === "function") dialog.showModal();
      else dialog.setAttribute("open", "");
      dialog.querySelector<HTMLElement>("[data-autofocus]")?.focus();
      document.dispatchEvent(new Event(DIALOG_OPENED_EVENT));
    } else if (!open && dialog.open) {
      if (typeof dialog.close === "function") dialog.close();
      else dialog.removeAttribute("open");
    }
  }, [open]);

  // A dialog taken off the page while open (its caller draws it only while open) is closed first,
  // so that the platform hands the focus back to where it was before the dialog opened.
  useLayoutEffect(() => {
    const dialog = ref.current;
    return () => {
      // Nobody is left to tell: the caller has already closed it.
      want_open.current = false;
      if (dialog?.open && typeof dialog.close === "function") dialog.close();
    };
  }, []);

  useEffect(() => {
    const dialog = ref.current;
    if (!dialog) return;
    const cancel = (event: Event) => {
      event.preventDefault();
      on_close.current();
    };
    // The platform may still close a modal dialog on its own (a repeated Escape); tell the caller.
    const closed = () => {
      if (want_open.current) on_close.current();
    };
    dialog.addEventListener("cancel", cancel);
    dialog.addEventListener("close", closed);
    return () => {
      dialog.removeEventListener("cancel", cancel);
      dialog.removeEventListener("close", closed);
    };
  }, []);

  return (
    <dialog
      ref={ref}
      className={join_classes("zv-dialog", wide && "zv-dialog--wide")}
      aria-labelledby={title_id}
      onKeyDown={(event) => {
        // Platforms without a cancel event for Escape still ask the caller.
        if (event.key === "Escape" && typeof ref.current?.showModal !== "function") {
          event.preventDefault();
          on_close.current();
        }
      }}
    >
      {open && (
        <>
          <div className="zv-dialog__head">
            <div>
              <h2 id={title_id}>{title}</h2>
              {description != null && <p>{description}</p>}
            </div>
            <Button variant="ghost" size="sm" aria-label="إغلاق" icon={<X aria-hidden="true" />} onClick={() => on_close.current()} />
          </div>
          <div className="zv-dialog__body">{children}</div>
          {footer != null && <div className="zv-dialog__foot">{footer}</div>}
        </>
      )}
    </dialog>
  );
}
