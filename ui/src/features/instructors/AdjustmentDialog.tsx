// A bonus or a deduction on a person's pay, with its reason: it adds to or takes from what the
// person is owed and shows in the statement.
import { useId } from "react";
import { Button, Dialog, enter_runs, Field, MoneyField, SegmentedControl, TextInput, useToast } from "../../components";
import { useDialogForm } from "../../lib/dialog_form";
import { format_money } from "../../lib/format";
import type { AdjustIn, InstructorBalance } from "../../lib/types";
import { useSaveMutation } from "../../lib/write";

type AdjustKind = "bonus" | "deduction";

interface AdjustForm {
  kind: AdjustKind;
  amount: number | null;
  reason: string;
}

/**
 * The dialog's own checks: a deduction may bring what is owed to zero, never below. The figure in the
 * message is isolated, so that a minus sign (a person owed less than nothing) stays in front of it.
 */
export function check_adjustment(form: AdjustForm, owed: number): Record<string, string> {
  const errors: Record<string, string> = {};
  if (form.amount === null || !(form.amount > 0)) errors.amount = "اكتب المبلغ.";
  else if (form.kind === "deduction" && form.amount > owed) errors.amount = `لا يمكن أن يتجاوز الخصم المستحق (\u2066${format_money(owed)}\u2069 د.ل).`;
  if (form.reason.trim().length < 3) errors.reason = "اكتب السبب.";
  return errors;
}

export function adjustment_input(row: InstructorBalance, form: AdjustForm): AdjustIn {
  const amount = form.amount ?? 0;
  return { instructor_id: row.instructor_id, amount: form.kind === "bonus" ? amount : -amount, reason: form.reason.trim() };
}

export function AdjustmentDialog({ row, onClose }: { row: InstructorBalance | null; onClose: () => void }) {
  const ids = useId();
  const toast = useToast();
  const save = useSaveMutation({
    write: "earning_adjust",
    send: (backend, input: AdjustIn) => backend.adjustEarning(input),
    fields: ["amount", "reason"],
    on_success: (_, input) => {
      toast(input.amount > 0 ? "سُجّلت المكافأة." : "سُجّل الخصم.");
      onClose();
    },
  });
  // Each person given (each opening) starts from a bonus with nothing typed.
  const [form, set_form] = useDialogForm<string, AdjustForm>(
    row !== null,
    row?.instructor_id ?? null,
    () => ({ kind: "bonus", amount: null, reason: "" }),
    save.clear,
  );
  const edit = (change: Partial<AdjustForm>) => set_form((current) => ({ ...current, ...change }));
  const submit = () => {
    if (!row) return;
    const errors = check_adjustment(form, row.owed);
    save.set_field_errors(errors);
    if (Object.keys(errors).length === 0) save.submit(adjustment_input(row, form));
  };
  const errors = save.field_errors;
  const bonus = form.kind === "bonus";

  return (
    <Dialog
      open={row !== null}
      onClose={onClose}
      title={row ? `مكافأة أو خصم — ${row.instructor_name}` : "مكافأة أو خصم"}
      description="يُضاف إلى المستحق أو يُنقص منه، ويظهر في الحساب مع سببه."
      footer={
        <>
          <Button variant={bonus ? "primary" : "danger"} busy={save.pending} onClick={submit}>{bonus ? "إضافة المكافأة" : "تسجيل الخصم"}</Button>
          <Button variant="ghost" onClick={onClose}>إلغاء</Button>
        </>
      }
    >
      <form className="form-grid" onKeyDown={enter_runs(submit)} onSubmit={(event) => event.preventDefault()}>
        <Field label="النوع" className="span-2">
          <SegmentedControl<AdjustKind>
            label="النوع"
            options={[
              { value: "bonus", label: "مكافأة" },
              { value: "deduction", label: "خصم" },
            ]}
            value={form.kind}
            onChange={(kind) => edit({ kind })}
          />
        </Field>
        <MoneyField label="المبلغ" id={`${ids}-amount`} required autoFocus value={form.amount} error={errors.amount} onChange={(amount) => edit({ amount })} />
        <Field label="السبب" htmlFor={`${ids}-reason`} error={errors.reason}>
          <TextInput
            id={`${ids}-reason`}
            placeholder={bonus ? "مثال: ساعات إضافية في الامتحانات" : "مثال: غياب يومين"}
            value={form.reason}
            onChange={(event) => edit({ reason: event.target.value })}
          />
        </Field>
      </form>
    </Dialog>
  );
}
