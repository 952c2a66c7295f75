// Taking money from a student: pick the student (unless opened on one), accept or type the amount,
// choose cash or transfer, and see live where the money goes (oldest dues first, the surplus as
// advance credit). Saving records the payment natively and hands its receipt to the owner.
import { useState } from "react";
import { keepPreviousData, useQuery } from "@tanstack/react-query";
import { Printer, X } from "lucide-react";
import { Button, Dialog, Field, Frieze, MoneyField, TextInput, useToast, type InstallmentState } from "../../components";
import { PaymentMethodField } from "../../components/PaymentMethodField";
import { StudentSearch } from "../../components/StudentSearch";
import { useBackend } from "../../lib/backend";
import { format_money, format_phone, format_short_date, join_classes } from "../../lib/format";
import { value_problem } from "../../lib/money";
import { query_keys } from "../../lib/query";
import type { PaymentIn, PaymentMethod, PaymentPreview, ReceiptView } from "../../lib/types";
import { useWrite } from "../../lib/write";

export interface TakePaymentDialogProps {
  open: boolean;
  initialStudentId?: string;
  onClose: () => void;
  onDone: (receipt: ReceiptView) => void;
}

const PAYMENT_FIELDS = ["amount", "transfer_ref"] as const;

/** The part of a charge's label after its last " · " (all of it when it has none). */
export function short_label(label: string): string {
  const at = label.lastIndexOf(" · ");
  return at < 0 ? label : label.slice(at + 3);
}

/** The payment as sent: the reference exactly as typed, and only for a transfer. */
export function payment_input(student_id: string, amount: number, method: PaymentMethod, reference: string): PaymentIn {
  return method === "transfer" ? { student_id, amount, method, transfer_ref: reference } : { student_id, amount, method };
}

/** A student, an amount within the rules (above 0, at most the ceiling), a reference for a transfer. */
export function can_save_payment(student_id: string | undefined, amount: number | null, method: PaymentMethod, reference: string, saving: boolean) {
  return (
    Boolean(student_id) &&
    amount !== null &&
    value_problem(amount) === null &&
    (method === "cash" || reference.trim() !== "") &&
    !saving
  );
}

export function TakePaymentDialog({ open, initialStudentId, onClose, onDone }: TakePaymentDialogProps) {
  const backend = useBackend();
  const toast = useToast();
  const [student_id, set_student_id] = useState<string | undefined>(initialStudentId);
  const [amount, set_amount] = useState<number | null>(null);
  const [method, set_method] = useState<PaymentMethod>("cash");
  const [reference, set_reference] = useState("");
  // Each opening and each newly chosen student is a round; the default amount is set once per round.
  const [round, set_round] = useState(0);
  const [defaulted_round, set_defaulted_round] = useState(-1);
  const [opening, set_opening] = useState<string | null>(null);

  const save = useWrite({
    write: "payment_commit",
    send: (b, input: PaymentIn) => b.paymentCommit(input),
    fields: PAYMENT_FIELDS,
    line: true,
    on_success: (receipt) => {
      toast(`تم قبض ${format_money(receipt.amount)} د.ل — إيصال ${receipt.serial}`);
      onDone(receipt);
    },
  });

  // Every opening, and every change of the given student while open, starts afresh.
  const this_opening = open ? `open:${initialStudentId ?? ""}` : null;
  if (this_opening !== opening) {
    set_opening(this_opening);
    if (this_opening !== null) {
      set_student_id(initialStudentId);
      set_amount(null);
      set_method("cash");
      set_reference("");
      set_round((n) => n + 1);
      save.clear();
    }
  }

  const active = open && Boolean(student_id);
  const student = useQuery({
    queryKey: query_keys.student(student_id ?? ""),
    queryFn: () => backend.getStudent(student_id!),
    enabled: active,
  });
  const preview = useQuery({
    queryKey: query_keys.pay_preview(student_id ?? "", amount ?? 0),
    queryFn: () => backend.paymentPreview(student_id!, amount ?? 0),
    enabled: active,
    placeholderData: keepPreviousData,
  });

  const record = student.data?.student.id === student_id ? student.data : undefined;
  if (record && defaulted_round !== round) {
    set_defaulted_round(round);
    if (amount === null && record.balance > 0) set_amount(record.balance);
  }

  const pick = (id: string) => {
    set_student_id(id);
    set_round((n) => n + 1);
  };
  const change_student = () => {
    set_student_id(undefined);
    set_amount(null);
  };
  const submit = () => {
    if (!can_save_payment(student_id, amount, method, reference, save.pending)) return;
    save.submit(payment_input(student_id!, amount!, method, reference));
  };

  const shown = preview.data;
  const balance = record?.balance;
  const oldest = shown?.open_charges[0];
  return (
    <Dialog
      open={open}
      onClose={onClose}
      wide
      title="قبض دفعة"
      description="يُوزَّع المبلغ تلقائياً على أقدم المستحقات أولاً، وأي زيادة تُحفظ رصيداً للطالب."
      footer={
        <>
          <Button
            variant="primary"
            size="lg"
            icon={<Printer aria-hidden="true" />}
            busy={save.pending}
            disabled={!can_save_payment(student_id, amount, method, reference, save.pending)}
            onClick={submit}
          >
            حفظ وطباعة الإيصال
          </Button>
          <Button variant="ghost" onClick={onClose}>إلغاء</Button>
          <span className="zv-spacer" />
          {amount !== null && amount !== 0 && (
            <span className="pay__foot-total">
              المبلغ <b className="num">{format_money(amount)}</b> د.ل · {method === "cash" ? "كاش" : "تحويل"}
            </span>
          )}
        </>
      }
    >
      {!student_id ? (
        <div className="pay__pick">
          <p className="muted">من الطالب الذي يدفع؟</p>
          <StudentSearch autoFocus onPick={(row) => pick(row.id)} />
        </div>
      ) : (
        <div className="pay">
          <div className="pay__left">
            <div className="pay__who">
              <div>
                <b>{record?.student.full_name ?? " "}</b>
                {record && (
                  <span className="muted">
                    رقم <span className="num">{record.student.student_no}</span> ·{" "}
                    <span className="num ltr">{format_phone(record.student.phone)}</span>
                  </span>
                )}
              </div>
              {!initialStudentId && (
                <Button variant="ghost" size="sm" icon={<X aria-hidden="true" />} onClick={change_student}>
                  تغيير
                </Button>
              )}
            </div>
            <div className={join_classes("pay__balance", balance !== undefined && balance > 0 && "is-owe")}>
              <span>{balance !== undefined && balance < 0 ? "رصيد له" : "المستحق عليه الآن"}</span>
              <strong className="num">
                {balance === undefined ? "—" : format_money(Math.abs(balance))} <small>د.ل</small>
              </strong>
            </div>
            <MoneyField
              label="المبلغ المدفوع"
              id="pay-amt"
              autoFocus
              required
              value={amount}
              onChange={(value) => set_amount(value)}
              error={save.field_errors.amount}
            />
            {((balance !== undefined && balance > 0) || oldest) && (
              <div className="pay__chips">
                {balance !== undefined && balance > 0 && (
                  <button type="button" onClick={() => set_amount(balance)}>
                    كل المستحق <span className="num">{format_money(balance)}</span>
                  </button>
                )}
                {oldest && (
                  <button type="button" onClick={() => set_amount(oldest.remaining)}>
                    {short_label(oldest.label)} <span className="num">{format_money(oldest.remaining)}</span>
                  </button>
                )}
              </div>
            )}
            <PaymentMethodField value={method} onChange={set_method} transferLabel="تحويل مصرفي" />
            {method === "transfer" && (
              <Field label="رقم الحوالة أو مرجعها" htmlFor="pay-ref" error={save.field_errors.transfer_ref}>
                <TextInput
                  id="pay-ref"
                  ltr
                  autoComplete="off"
                  placeholder="مثال: 48213977"
                  value={reference}
                  aria-invalid={save.field_errors.transfer_ref ? "true" : undefined}
                  onChange={(event) => set_reference(event.target.value)}
                />
              </Field>
            )}
            {save.line_error && <p className="zv-field__error" role="alert">{save.line_error}</p>}
          </div>
          <div className="pay__right">
            <h3 className="section-title">أين يذهب المبلغ</h3>
            {shown && <Allocation preview={shown} />}
          </div>
        </div>
      )}
    </Dialog>
  );
}

/** The mark of one open charge: paid or partly paid by this payment, else its own state. */
export function allocation_mark(remaining: number, allocated: number | undefined, state: "due" | "overdue"): InstallmentState {
  if (allocated === undefined) return state;
  return allocated >= remaining ? "paid" : "partial";
}

function Allocation({ preview }: { preview: PaymentPreview }) {
  return (
    <>
      {preview.open_charges.length === 0 && <p className="muted">لا توجد مستحقات مفتوحة؛ سيُحفظ المبلغ رصيداً للطالب.</p>}
      <ul className="alloc">
        {preview.open_charges.map((charge) => {
          const hit = preview.allocations.find((allocation) => allocation.charge_id === charge.id);
          const mark = allocation_mark(charge.remaining, hit?.amount, charge.state);
          return (
            <li key={charge.id} data-hit={hit ? "" : undefined}>
              <Frieze states={[mark]} />
              <span className="alloc__what">
                {charge.label}
                <small className="muted">
                  <span className="num">{format_short_date(charge.due_date)}</span>
                  {charge.state === "overdue" && <span className="amount--owe"> · متأخر</span>}
                </small>
              </span>
              <span className="alloc__amt">
                {hit ? <b className="num">{format_money(hit.amount)}</b> : <span className="muted">—</span>}
                <small className="muted">من <span className="num">{format_money(charge.remaining)}</span></small>
              </span>
            </li>
          );
        })}
      </ul>
      <dl className="zv-sum pay__sum">
        {preview.credit_added > 0 && (
          <>
            <dt>يُضاف رصيداً للطالب</dt>
            <dd className="amount--credit">{format_money(preview.credit_added)}</dd>
          </>
        )}
        <dt className="zv-sum__total">المتبقي عليه بعد الدفع</dt>
        <dd className="zv-sum__total">
          {format_money(Math.max(0, preview.balance_after))} <small className="muted">د.ل</small>
        </dd>
      </dl>
    </>
  );
}
