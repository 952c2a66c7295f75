// Pays a student's advance credit (or part of it) back in cash or by bank transfer, always with a
// manager's approval given on the spot, and then shows the numbered refund voucher for printing.
import { useId, useState, type FormEvent } from "react";
import { Banknote, Landmark, Printer, Undo2 } from "lucide-react";
import { ApprovalDialog, Button, Dialog, enter_runs, Field, MoneyField, SegmentedControl, TextInput, useToast } from "../../components";
import { RefundVoucher } from "../../components/vouchers";
import { useApprovalFlow } from "../../lib/approval";
import { format_money } from "../../lib/format";
import { useSession } from "../../lib/session";
import type { ApprovalIn, CreditRefundIn, CreditRefundResult, PaymentMethod } from "../../lib/types";
import { useWrite } from "../../lib/write";

export const REFUND_FAILED = "تعذّر الاسترداد.";

export interface CreditRefundDialogProps {
  studentId: string;
  studentName: string;
  credit: number;
  open: boolean;
  onClose: () => void;
}

interface RefundForm {
  amount: number;
  method: PaymentMethod;
  reason: string;
  transfer_ref?: string;
}

/** The form's own checks, all made at once: field key to message. */
export function refund_errors(form: RefundForm, credit: number): Record<string, string> {
  const errors: Record<string, string> = {};
  if (!(form.amount > 0)) errors.amount = "اكتب المبلغ.";
  else if (form.amount > credit) errors.amount = `رصيده ${format_money(credit)} د.ل فقط.`;
  if (form.method === "transfer" && (form.transfer_ref ?? "").trim() === "") errors.transfer_ref = "اكتب رقم الحوالة.";
  if (form.reason.trim().length < 3) errors.reason = "اكتب السبب.";
  return errors;
}

/** The refund as sent: the reason trimmed, the reference trimmed and only for a transfer. */
export function refund_input(student_id: string, form: RefundForm): CreditRefundIn {
  const input: CreditRefundIn = { student_id, amount: form.amount, method: form.method, reason: form.reason.trim() };
  if (form.method === "transfer") input.transfer_ref = (form.transfer_ref ?? "").trim();
  return input;
}

export function CreditRefundDialog({ studentId, studentName, credit, open, onClose }: CreditRefundDialogProps) {
  const ids = useId();
  const toast = useToast();
  const session = useSession();
  const [form, set_form] = useState<RefundForm>({ amount: credit, method: "cash", reason: "" });
  const [result, set_result] = useState<{ refund: CreditRefundResult; reason: string } | null>(null);
  const [was_open, set_was_open] = useState(false);

  const refund = useWrite({
    write: "credit_refund",
    send: (b, vars: { input: CreditRefundIn; approval: ApprovalIn | null }) => b.refundCredit(vars.input, vars.approval),
    fields: ["amount", "transfer_ref", "reason"],
    fallback: REFUND_FAILED,
  });
  const flow = useApprovalFlow<CreditRefundResult>({
    on_success: (done) => {
      set_result({ refund: done, reason: refund_input(studentId, form).reason });
      toast(`رُدّ ${format_money(done.amount)} د.ل للطالب بسند ${done.serial}.`);
    },
    on_first_failure: refund.show_failure,
    fallback: REFUND_FAILED,
  });

  if (open !== was_open) {
    set_was_open(open);
    if (open) {
      set_form({ amount: credit, method: "cash", reason: "" });
      refund.clear();
      set_result(null);
    }
  }

  const submit = (event?: FormEvent) => {
    event?.preventDefault();
    if (flow.pending) return;
    const errors = refund_errors(form, credit);
    refund.set_field_errors(errors);
    if (Object.keys(errors).length > 0) return;
    const input = refund_input(studentId, form);
    // Every refund is approved on the spot, a signed-in manager's too: the native side would take
    // a manager's refund as self-approved, so the page asks before the first send.
    flow.ask((approval) => refund.run({ input, approval }));
  };

  const err = refund.field_errors;
  const center = session.data?.center;
  const voucher = result && center ? result : null;
  const id = (name: string) => `${ids}-${name}`;

  return (
    <>
      <Dialog
        open={open && !flow.dialog.open}
        onClose={onClose}
        // An A4 voucher (600 px) needs the wide dialog to show whole.
        wide={voucher !== null && center?.printers?.receipt_paper === "a4"}
        title={voucher ? `سند استرداد ${voucher.refund.serial}` : `استرداد رصيد ${studentName}`}
        description={voucher ? undefined : `للطالب رصيد ${format_money(credit)} د.ل دفعها زيادة. يحتاج الاسترداد موافقة المدير، ويصدر له سند مرقّم.`}
        footer={
          voucher ? (
            <>
              <Button variant="primary" icon={<Printer aria-hidden="true" />} onClick={() => window.print()}>طباعة</Button>
              <Button variant="ghost" onClick={onClose}>إغلاق</Button>
            </>
          ) : (
            <>
              <Button variant="primary" icon={<Undo2 aria-hidden="true" />} busy={flow.pending} onClick={() => submit()}>استرداد</Button>
              <Button variant="ghost" onClick={onClose}>إلغاء</Button>
            </>
          )
        }
      >
        {voucher && center ? (
          <div className="receipt-view">
            <div className="receipt-view__paper">
              <RefundVoucher refund={voucher.refund} center={center} reason={voucher.reason} issuer={session.data?.user.full_name ?? ""} />
            </div>
          </div>
        ) : (
          <form className="form-grid" onSubmit={submit} onKeyDown={enter_runs(() => submit())} autoComplete="off" noValidate>
            <MoneyField
              label="المبلغ"
              id={id("amount")}
              autoFocus
              required
              value={form.amount === 0 ? null : form.amount}
              error={err.amount}
              onChange={(amount) => set_form((f) => ({ ...f, amount: amount ?? 0 }))}
            />
            <Field label="الطريقة">
              <SegmentedControl<PaymentMethod>
                label="الطريقة"
                value={form.method}
                onChange={(method) => set_form((f) => ({ ...f, method }))}
                options={[
                  { value: "cash", label: "كاش", icon: <Banknote aria-hidden="true" /> },
                  { value: "transfer", label: "تحويل", icon: <Landmark aria-hidden="true" /> },
                ]}
              />
            </Field>
            {form.method === "transfer" && (
              <Field label="رقم الحوالة" htmlFor={id("ref")} error={err.transfer_ref}>
                <TextInput
                  id={id("ref")}
                  ltr
                  value={form.transfer_ref ?? ""}
                  aria-invalid={err.transfer_ref ? "true" : undefined}
                  onChange={(event) => {
                    const transfer_ref = event.target.value;
                    set_form((f) => ({ ...f, transfer_ref }));
                  }}
                />
              </Field>
            )}
            <Field label="السبب" htmlFor={id("reason")} error={err.reason} className={form.method === "cash" ? "span-2" : undefined}>
              <TextInput
                id={id("reason")}
                placeholder="مثال: انسحب الطالب ولا يريد استخدام الرصيد"
                value={form.reason}
                aria-invalid={err.reason ? "true" : undefined}
                onChange={(event) => {
                  const reason = event.target.value;
                  set_form((f) => ({ ...f, reason }));
                }}
              />
            </Field>
            <button type="submit" hidden aria-hidden="true" tabIndex={-1} />
          </form>
        )}
      </Dialog>
      <ApprovalDialog
        {...flow.dialog}
        action="استرداد رصيد طالب"
        reasonExample="مثال: انسحب الطالب ويريد ما بقي من رصيده"
        summary={
          <>
            ردّ <b className="num">{format_money(form.amount)}</b> د.ل إلى {studentName} {form.method === "cash" ? "من الخزينة" : "بتحويل مصرفي"}.
          </>
        }
      />
    </>
  );
}
