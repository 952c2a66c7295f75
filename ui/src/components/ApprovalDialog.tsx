// The manager-approval dialog: a manager types their user name, password and a reason on the spot
// so that a write that needs consent can go through.
import { useId, useState, type FormEvent, type ReactNode } from "react";
import { ShieldCheck } from "lucide-react";
import type { ApprovalIn } from "../lib/types";
import { Button } from "./Button";
import { Dialog } from "./Dialog";
import { enter_runs, Field, TextInput } from "./forms";

export interface ApprovalDialogProps {
  open: boolean;
  /** A short Arabic name of what needs consent. */
  action: string;
  summary?: ReactNode;
  /** An example reason of this operation's own, shown in the empty reason field; none by default. */
  reasonExample?: string;
  error?: string | null;
  /** Called when the manager changes the password that the error stands on; the caller drops it. */
  onClearError?: () => void;
  busy?: boolean;
  onApprove: (approval: ApprovalIn) => void;
  onClose: () => void;
}

/** The three values may be sent once both credentials are typed and the reason has 3+ letters. */
export function approval_ready(username: string, password: string, reason: string): boolean {
  return username !== "" && password !== "" && reason.trim().length >= 3;
}

export function ApprovalDialog({ open, action, summary, reasonExample, error, onClearError, busy, onApprove, onClose }: ApprovalDialogProps) {
  const [username, set_username] = useState("");
  const [password, set_password] = useState("");
  const [reason, set_reason] = useState("");
  const [was_open, set_was_open] = useState(open);
  const ids = useId();
  const form_id = `${ids}-form`;

  // The fields start empty every time the dialog opens.
  if (open !== was_open) {
    set_was_open(open);
    if (open) {
      set_username("");
      set_password("");
      set_reason("");
    }
  }

  const ready = approval_ready(username, password, reason);
  const approve = () => {
    if (ready && !busy) onApprove({ manager_username: username, manager_password: password, reason });
  };
  const submit = (event: FormEvent) => {
    event.preventDefault();
    approve();
  };

  return (
    <Dialog
      open={open}
      onClose={onClose}
      title="موافقة المدير"
      description={`${action} يحتاج موافقة المدير. يكتب المدير بياناته هنا.`}
      footer={
        <>
          <Button type="submit" form={form_id} variant="primary" busy={busy} disabled={!ready} icon={<ShieldCheck aria-hidden="true" />}>
            موافقة وحفظ
          </Button>
          <Button variant="ghost" onClick={onClose}>إلغاء</Button>
        </>
      }
    >
      <form id={form_id} className="form-grid" onSubmit={submit} onKeyDown={enter_runs(approve)} autoComplete="off">
        {summary != null && <div className="approval__summary span-2">{summary}</div>}
        <Field label="اسم مستخدم المدير" htmlFor={`${ids}-user`}>
          <TextInput
            id={`${ids}-user`}
            ltr
            autoComplete="off"
            autoCapitalize="off"
            spellCheck={false}
            value={username}
            onChange={(event) => set_username(event.target.value)}
          />
        </Field>
        <Field label="كلمة مرور المدير" htmlFor={`${ids}-password`} error={error ?? undefined}>
          <TextInput
            id={`${ids}-password`}
            ltr
            type="password"
            autoComplete="new-password"
            autoFocus
            aria-invalid={error ? "true" : undefined}
            value={password}
            onChange={(event) => {
              set_password(event.target.value);
              if (error) onClearError?.();
            }}
          />
        </Field>
        <Field label="السبب" htmlFor={`${ids}-reason`} hint="يُحفظ في سجل النشاط مع اسم المدير." className="span-2">
          <TextInput
            id={`${ids}-reason`}
            autoComplete="off"
            placeholder={reasonExample}
            value={reason}
            onChange={(event) => set_reason(event.target.value)}
          />
        </Field>
      </form>
    </Dialog>
  );
}
