// Small display pieces: badge, stamp, instalment frieze, receipt stub, empty state and stepper.
import type { ReactNode } from "react";
import { join_classes } from "../lib/format";

export type BadgeTone = "ok" | "warn" | "danger" | "accent";

export function Badge({ tone, children }: { tone?: BadgeTone; children: ReactNode }) {
  return <span className={join_classes("zv-badge", tone && `zv-badge--${tone}`)}>{children}</span>;
}

export function Stamp({ tone, children }: { tone?: "void"; children: ReactNode }) {
  return <span className={join_classes("zv-stamp", tone === "void" && "zv-stamp--void")}>{children}</span>;
}

export type InstallmentState = "paid" | "partial" | "due" | "overdue" | "frozen";

export const INSTALLMENT_STATE_LABELS: Record<InstallmentState, string> = {
  paid: "مدفوع",
  partial: "مدفوع جزئياً",
  due: "قادم",
  overdue: "متأخر",
  frozen: "مجمّد",
};

/** "1: مدفوع، 2: متأخر" for the states in due-date order. */
export function frieze_label(states: readonly InstallmentState[]): string {
  return states.map((state, i) => `${i + 1}: ${INSTALLMENT_STATE_LABELS[state] ?? state}`).join("، ");
}

export function Frieze({ states, size = "md", label }: { states: readonly InstallmentState[]; size?: "md" | "lg"; label?: string }) {
  const text = label ?? frieze_label(states);
  return (
    <span className={join_classes("zv-frieze", size === "lg" && "zv-frieze--lg")} role="img" aria-label={text} title={text}>
      {states.map((state, i) => (
        <span key={i} className={join_classes("zv-frieze__d", state !== "due" && `zv-frieze__d--${state}`)} />
      ))}
    </span>
  );
}

export interface ReceiptStubProps {
  serial: string;
  time: ReactNode;
  name: ReactNode;
  sub?: ReactNode;
  amount: ReactNode;
  method: ReactNode;
  void?: boolean;
  onClick?: () => void;
}

export function ReceiptStub({ serial, time, name, sub, amount, method, void: is_void, onClick }: ReceiptStubProps) {
  const content = (
    <>
      <span className="zv-stub__no">
        <span className="zv-stub__serial">{serial}</span>
        <span className="zv-stub__time">{time}</span>
      </span>
      <span className="zv-stub__body">
        <span className="zv-stub__name">{name}</span>
        <span className="zv-stub__amount">{amount}</span>
        {sub != null && <span className="zv-stub__sub">{sub}</span>}
        <span className="zv-stub__stamp">{is_void ? <Stamp tone="void">ملغى</Stamp> : <Stamp>{method}</Stamp>}</span>
      </span>
    </>
  );
  const className = join_classes("zv-stub", is_void && "zv-stub--void");
  return onClick ? (
    <button type="button" className={className} onClick={onClick}>{content}</button>
  ) : (
    <div className={className}>{content}</div>
  );
}

export function EmptyState({ icon, title, text, action }: { icon?: ReactNode; title: ReactNode; text?: ReactNode; action?: ReactNode }) {
  return (
    <div className="zv-empty">
      {icon}
      <b className="zv-empty__title">{title}</b>
      {text != null && <p>{text}</p>}
      {action}
    </div>
  );
}

export function Stepper({ steps, current }: { steps: readonly string[]; current: number }) {
  return (
    <ol className="zv-stepper">
      {steps.map((label, i) => {
        const state = i < current ? "done" : i === current ? "current" : "todo";
        return (
          <li key={label} data-state={state} aria-current={state === "current" ? "step" : undefined}>
            <b className="zv-num">{i + 1}</b>
            {label}
          </li>
        );
      })}
    </ol>
  );
}
