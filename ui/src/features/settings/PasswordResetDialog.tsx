// A new password for a staff account, typed twice; every refusal stands under the password.
import { useId, useState } from "react";
import { Button, Dialog, Field, TextInput, useToast } from "../../components";
import { error_text } from "../../lib/errors";
import type { StaffUserRow } from "../../lib/types";
import { useWrite } from "../../lib/write";

export const PASSWORD_MIN = 8;

/** "تغيير" may be pressed once the password has 8 characters and the confirmation matches it. */
export const reset_ready = (password: string, confirm: string) => password.length >= PASSWORD_MIN && password === confirm;

/** Mounted afresh for each subject (its key), so the fields start empty at every opening. */
export function PasswordResetDialog({ subject, onClose }: { subject: StaffUserRow | null; onClose: () => void }) {
  const ids = useId();
  const toast = useToast();
  const [password, set_password] = useState("");
  const [confirm, set_confirm] = useState("");
  const [error, set_error] = useState<string | null>(null);
  const reset = useWrite({
    write: "staff_reset_password",
    send: (b, vars: { id: string; password: string }) => b.resetStaffPassword(vars.id, vars.password),
  });

  const change = () => {
    if (!subject || reset.pending || !reset_ready(password, confirm)) return;
    set_error(null);
    reset.run({ id: subject.id, password }).then(
      () => {
        toast(`غُيّرت كلمة مرور ${subject.full_name}. أبلغه بها ليغيّرها عند أول دخول.`);
        onClose();
      },
      (failure: unknown) => set_error(error_text(failure, "تعذّر التغيير.")),
    );
  };

  return (
    <Dialog
      open={subject !== null}
      onClose={onClose}
      title={subject ? `كلمة مرور جديدة لـ ${subject.full_name}` : "كلمة مرور جديدة"}
      footer={
        <>
          <Button variant="primary" busy={reset.pending} disabled={!reset_ready(password, confirm)} onClick={change}>تغيير</Button>
          <Button variant="ghost" onClick={onClose}>إلغاء</Button>
        </>
      }
    >
      <form className="form-grid" onSubmit={(event) => event.preventDefault()}>
        <Field label="كلمة المرور الجديدة" htmlFor={`${ids}-pw`} hint="8 أحرف على الأقل." error={error}>
          <TextInput id={`${ids}-pw`} ltr type="password" autoComplete="new-password" autoFocus value={password} onChange={(event) => set_password(event.target.value)} />
        </Field>
        <Field label="تأكيدها" htmlFor={`${ids}-pw2`} error={confirm !== "" && confirm !== password ? "غير متطابقتين." : null}>
          <TextInput id={`${ids}-pw2`} ltr type="password" autoComplete="new-password" value={confirm} onChange={(event) => set_confirm(event.target.value)} />
        </Field>
      </form>
    </Dialog>
  );
}
