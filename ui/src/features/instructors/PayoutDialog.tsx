// Paying a person part or all of what they are owed, in cash from the cash box or by bank
// transfer, then the payout voucher to print and have signed.
import { useId, useState } from "react";
import { Banknote, Printer } from "lucide-react";
import { Button, Dialog, enter_runs, Field, MoneyField, SegmentedControl, TextInput, useToast } from "../../components";
import { PayoutDoc } from "../../components/vouchers";
import { useDialogForm } from "../../lib/dialog_form";
import { format_money } from "../../lib/format";
import { useSession } from "../../lib/session";
import type { InstructorBalance, PaymentMethod, PayoutIn, PayoutView } from "../../lib/types";
import { useWrite } from "../../lib/write";

interface PayoutForm {
  amount: number | null;
  method: PaymentMethod;
  transfer_ref: string;
  note: string;
}

/** The dialog's own checks against what the row said was owed when it opened. */
export function check_payout(form: PayoutForm, owed: number): Record<string, string> {
  const errors: Record<string, string> = {};
  if (form.amount === null || !(form.amount > 0)) errors.amount = "اكتب المبلغ.";
  else if (form.amount > owed) errors.amount = `المستحق ${format_money(owed)} د.ل فقط.`;
  if (form.method === "transfer" && form.transfer_ref.trim() === "") errors.transfer_ref = "اكتب رقم الحوالة.";
  return errors;
}

export function payout_input(row: InstructorBalance, form: PayoutForm): PayoutIn {
  const input: PayoutIn = { instructor_id: row.instructor_id, amount: form.amount ?? 0, method: form.method };
  if (form.method === "transfer") input.transfer_ref = form.transfer_ref.trim();
  const note = form.note.trim();
  if (note) input.note = note;
  return input;
}

/** Open while a balance row is given; closing takes the row away. */
export function PayoutDialog({ row, onClose }: { row: InstructorBalance | null; onClose: () => void }) {
  const ids = useId();
  const toast = useToast();
  const { data: session } = useSession();
  const [created, set_created] = useState<PayoutView | null>(null);
  const pay = useWrite({
    write: "payout_create",
    send: (backend, input: PayoutIn) => backend.createPayout(input),
    fields: ["amount", "transfer_ref"],
    fallback: "تعذّر الصرف.",
    on_success: (payout) => {
      set_created(payout);
      // The serial is isolated so that its hyphens keep it whole inside the right-to-left sentence.
      toast(`صُرف ${format_money(payout.amount)} د.ل للمدرّب ${payout.instructor_name} بسند \u2066${payout.serial}\u2069.`);
    },
  });
  // Another person (every opening) starts again from what they are owed now; a refreshed row of
  // the same person (after the payout) changes nothing.
  const [form, set_form] = useDialogForm<string, PayoutForm>(
    row !== null,
    row?.instructor_id ?? null,
    () => ({ amount: row?.owed ?? null, method: "cash", transfer_ref: "", note: "" }),
    () => {
      set_created(null);
      pay.clear();
    },
  );
  const edit = (change: Partial<PayoutForm>) => set_form((current) => ({ ...current, ...change }));
  const submit = () => {
    if (!row) return;
    const errors = check_payout(form, row.owed);
    pay.set_field_errors(errors);
    if (Object.keys(errors).length === 0) pay.submit(payout_input(row, form));
  };
  const errors = pay.field_errors;
  const center = session?.center;

  const voucher = created && center ? { payout: created, center } : null;

  return (
    <Dialog
      open={row !== null}
      onClose={onClose}
      wide={voucher !== null}
      title={voucher ? `سند صرف ${voucher.payout.serial}` : row ? `صرف للمدرّب ${row.instructor_name}` : "صرف"}
      description={voucher ? "اطبع السند واطلب من المدرّب التوقيع على النسخة." : row ? `المستحق له الآن ${format_money(row.owed)} د.ل.` : undefined}
      footer={
        voucher ? (
          <>
            <Button variant="primary" icon={<Printer aria-hidden="true" />} onClick={() => window.print()}>طباعة</Button>
            <Button variant="ghost" onClick={onClose}>إغلاق</Button>
          </>
        ) : (
          <>
            <Button variant="primary" icon={<Banknote aria-hidden="true" />} busy={pay.pending} onClick={submit}>صرف وإصدار السند</Button>
            <Button variant="ghost" onClick={onClose}>إلغاء</Button>
          </>
        )
      }
    >
      {voucher ? (
        <div className="receipt-view">
          <div className="receipt-view__paper">
            <PayoutDoc payout={voucher.payout} center={voucher.center} paper={voucher.center.printers.receipt_paper} />
          </div>
        </div>
      ) : (
        <form className="form-grid" onKeyDown={enter_runs(submit)} onSubmit={(event) => event.preventDefault()}>
          <MoneyField label="المبلغ" id={`${ids}-amount`} required autoFocus value={form.amount} error={errors.amount} onChange={(amount) => edit({ amount })} />
          <Field label="طريقة الصرف">
            <SegmentedControl<PaymentMethod>
              label="طريقة الصرف"
              options={[
                { value: "cash", label: "كاش" },
                { value: "transfer", label: "تحويل" },
              ]}
              value={form.method}
              onChange={(method) => edit({ method })}
            />
          </Field>
          {form.method === "transfer" && (
            <Field label="رقم الحوالة" htmlFor={`${ids}-ref`} error={errors.transfer_ref}>
              <TextInput id={`${ids}-ref`} ltr autoComplete="off" value={form.transfer_ref} onChange={(event) => edit({ transfer_ref: event.target.value })} />
            </Field>
          )}
          <Field label="البيان" optional htmlFor={`${ids}-note`} className={form.method === "cash" ? "span-2" : undefined}>
            <TextInput id={`${ids}-note`} placeholder="مثال: أجر شهر نوفمبر" value={form.note} onChange={(event) => edit({ note: event.target.value })} />
          </Field>
        </form>
      )}
    </Dialog>
  );
}
