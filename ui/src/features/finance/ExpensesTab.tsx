// The expenses of a period with their total, recording a new one (a category can be added on the
// spot) with its numbered voucher, reprinting any voucher, and reversing an expense with a
// manager's approval. The native side enforces every rule again; the page's checks only spare a
// call that would be refused.
import { useId, useState } from "react";
import { useQuery } from "@tanstack/react-query";
import { Banknote, Landmark, Plus, Printer, Undo2 } from "lucide-react";
import {
  ApprovalDialog, Badge, Button, Dialog, EmptyState, Field, MoneyField, SegmentedControl, Select, TextInput, enter_runs, useToast,
} from "../../components";
import { DateField } from "../../components/DateField";
import { VirtualTableBody } from "../../components/VirtualTableBody";
import { ExpenseDoc } from "../../components/vouchers";
import { useApprovalFlow } from "../../lib/approval";
import { useBackend } from "../../lib/backend";
import { day_or_default, useDialogForm, useFieldProblems } from "../../lib/dialog_form";
import { error_text } from "../../lib/errors";
import { format_display_date, format_money, join_classes, month_start_local, today_local } from "../../lib/format";
import { query_keys } from "../../lib/query";
import { reads } from "../../lib/reads";
import { usePermission, useSession } from "../../lib/session";
import type { ApprovalIn, ExpenseIn, ExpenseView, MoneyAccountView, PaymentMethod } from "../../lib/types";
import { useSaveMutation, useWrite, type Write } from "../../lib/write";

const REVERSE_FAILED = "تعذّر العكس.";
const EXPENSE_ROW_HEIGHT = 50;

export function ExpensesTab() {
  const backend = useBackend();
  const can = usePermission();
  const toast = useToast();
  const [from, set_from] = useState(month_start_local);
  const [to, set_to] = useState(today_local);
  const [recording, set_recording] = useState(false);
  const [voucher, set_voucher] = useState<ExpenseView | null>(null);
  const [awaiting, set_awaiting] = useState<ExpenseView | null>(null);
  const list = useQuery(reads.expenses(backend, from, to));
  const rows = list.data ?? [];
  const total = rows.reduce((sum, row) => (row.status === "valid" ? sum + row.amount : sum), 0);

  const reverse = useWrite({
    write: "expense_reverse",
    send: (b, { id, approval }: { id: string; approval: ApprovalIn | null }) => b.reverseExpense(id, approval),
  });
  const flow = useApprovalFlow<ExpenseView>({
    on_success: (reversed) => {
      set_awaiting(null);
      toast(`عُكس المصروف ${reversed.serial}. يبقى السند ظاهراً ومعلَّماً «معكوس».`);
    },
    // Refused before any manager was asked (no permission, reversed already, today locked).
    on_first_failure: (failure) => {
      set_awaiting(null);
      toast(error_text(failure, REVERSE_FAILED), "error");
    },
    fallback: REVERSE_FAILED,
  });
  const start_reverse = (expense: ExpenseView) => {
    set_awaiting(expense);
    flow.start((approval) => reverse.run({ id: expense.id, approval }));
  };
  const record = () => set_recording(true);

  return (
    <section className="fin">
      <div className="fin__bar">
        <div className="fin__period">
          <DateField
            label="من"
            id="exp-from"
            max={to}
            value={from}
            onChange={day_or_default(set_from, month_start_local)}
          />
          <DateField
            label="إلى"
            id="exp-to"
            min={from}
            value={to}
            onChange={day_or_default(set_to, today_local)}
          />
        </div>
        <dl className="fin__totals">
          <div>
            <dt>مجموع المصروفات</dt>
            <dd className="num">
              {format_money(total)} <small>د.ل</small>
            </dd>
          </div>
        </dl>
        {can("expenses.create") && (
          <Button variant="primary" icon={<Plus aria-hidden="true" />} onClick={record}>تسجيل مصروف</Button>
        )}
      </div>
      {rows.length === 0 ? (
        <EmptyState
          title="لا مصروفات في هذه الفترة"
          text="سجّل الإيجار والكهرباء والقرطاسية وغيرها؛ تظهر في التقارير وتُخصم من الخزينة أو المصرف."
          action={<Button variant="primary" icon={<Plus aria-hidden="true" />} onClick={record}>تسجيل مصروف</Button>}
        />
      ) : (
        <table className="zv-table" aria-rowcount={rows.length + 1}>
          <thead>
            <tr aria-rowindex={1}>
              <th>السند</th>
              <th>التاريخ</th>
              <th>البند</th>
              <th>المستفيد / ملاحظة</th>
              <th>من</th>
              <th className="zv-num">المبلغ</th>
              <th />
            </tr>
          </thead>
          {/* Up to 2,000 expenses are listed, but only the rows in view are drawn. */}
          <VirtualTableBody
            rows={rows}
            rowHeight={EXPENSE_ROW_HEIGHT}
            columns={7}
            renderRow={(row, _index, props) => (
              <tr key={row.id} {...props} className={join_classes(row.status === "reversed" && "is-reversed")}>
                <td className="serial">{row.serial}</td>
                <td className="num">{format_display_date(row.date)}</td>
                <td><b>{row.category}</b></td>
                <td className="zv-muted">{[row.paid_to, row.note].filter(Boolean).join(" · ")}</td>
                <td>
                  {row.money_account_name}
                  {row.transfer_ref && (
                    <>
                      {" · "}
                      <span className="muted ltr">{row.transfer_ref}</span>
                    </>
                  )}
                </td>
                <td className="zv-num amount">
                  <span className="amount__figure">{format_money(row.amount)}</span> {row.status === "reversed" && <Badge>معكوس</Badge>}
                </td>
                <td className="row-actions">
                  <Button
                    size="sm"
                    variant="ghost"
                    aria-label={`طباعة السند ${row.serial}`}
                    title="طباعة السند"
                    icon={<Printer aria-hidden="true" />}
                    onClick={() => set_voucher(row)}
                  />
                  {row.status === "valid" && (
                    <Button
                      size="sm"
                      variant="ghost"
                      aria-label={`عكس المصروف ${row.serial}`}
                      title="عكس المصروف"
                      icon={<Undo2 aria-hidden="true" />}
                      busy={flow.pending && !flow.dialog.open && awaiting?.id === row.id}
                      onClick={() => start_reverse(row)}
                    />
                  )}
                </td>
              </tr>
            )}
          />
        </table>
      )}
      {/* A dialog is put on the page only while it is open: the tab opens without drawing them. */}
      {recording && (
        <ExpenseDialog
          open
          onClose={() => set_recording(false)}
          onSaved={(expense) => {
            set_recording(false);
            set_voucher(expense);
          }}
        />
      )}
      {voucher !== null && <ExpenseVoucherDialog expense={voucher} onClose={() => set_voucher(null)} />}
      <ApprovalDialog
        {...flow.dialog}
        onClose={() => {
          flow.dialog.onClose();
          set_awaiting(null);
        }}
        action="عكس المصروف"
        summary={
          awaiting && (
            <>
              عكس المصروف <b className="serial">{awaiting.serial}</b> ({awaiting.category}، {format_money(awaiting.amount)} د.ل). يبقى السند ظاهراً
              ومعلَّماً «معكوس»، ويُعاد المبلغ إلى {awaiting.money_account_name}.
            </>
          )
        }
      />
    </section>
  );
}

export function ExpenseVoucherDialog({ expense, onClose }: { expense: ExpenseView | null; onClose: () => void }) {
  const center = useSession().data?.center;
  return (
    <Dialog
      open={expense !== null}
      onClose={onClose}
      wide
      title={`سند مصروف ${expense?.serial ?? ""}`}
      footer={
        <>
          <Button variant="primary" icon={<Printer aria-hidden="true" />} data-autofocus="" onClick={() => window.print()}>طباعة</Button>
          <Button variant="ghost" onClick={onClose}>إغلاق</Button>
        </>
      }
    >
      <div className="receipt-view">
        <div className="receipt-view__paper">
          {expense && center && <ExpenseDoc expense={expense} center={center} paper={center.printers.receipt_paper} />}
        </div>
      </div>
    </Dialog>
  );
}

// --- the new-expense dialog

interface ExpenseForm {
  category_id: string;
  amount: number;
  method: PaymentMethod;
  date: string;
  money_account_id?: string;
  transfer_ref?: string;
  paid_to?: string;
  note?: string;
}

const fresh_expense = (): ExpenseForm => ({ category_id: "", amount: 0, method: "cash", date: today_local() });
const NEW_CATEGORY = "\u0000new";
const EXPENSE_FIELDS = ["category_id", "amount", "method", "transfer_ref", "date"] as const;

/** The in-use accounts a method pays from: cash boxes for cash, bank accounts for a transfer. */
export function candidate_accounts(accounts: readonly MoneyAccountView[], method: PaymentMethod): MoneyAccountView[] {
  return accounts.filter((account) => account.active && account.kind === (method === "cash" ? "cash" : "bank"));
}

/** The page's own refusals, all at once. */
export function expense_form_errors(form: ExpenseForm, accounts: readonly MoneyAccountView[]): Record<string, string> {
  const errors: Record<string, string> = {};
  if (form.category_id === "") errors.category_id = "اختر البند.";
  if (!(form.amount > 0)) errors.amount = "اكتب المبلغ.";
  if (form.method === "transfer" && !form.transfer_ref?.trim()) errors.transfer_ref = "اكتب رقم الحوالة.";
  if (form.method === "transfer" && candidate_accounts(accounts, "transfer").length === 0) {
    errors.method = "أضف حساباً مصرفياً أولاً من تبويب «الخزينة والمصارف».";
  }
  return errors;
}

/** What a save sends: the chosen (or first) account, the texts trimmed and left out when empty. */
export function expense_input(form: ExpenseForm, accounts: readonly MoneyAccountView[]): ExpenseIn {
  const input: ExpenseIn = { category_id: form.category_id, amount: form.amount, method: form.method, date: form.date };
  const account = form.money_account_id ?? candidate_accounts(accounts, form.method)[0]?.id;
  if (account) input.money_account_id = account;
  const paid_to = form.paid_to?.trim();
  const note = form.note?.trim();
  if (paid_to) input.paid_to = paid_to;
  if (note) input.note = note;
  if (form.method === "transfer") input.transfer_ref = form.transfer_ref?.trim();
  return input;
}

interface ExpenseDialogProps {
  open: boolean;
  onClose: () => void;
  onSaved: (expense: ExpenseView) => void;
}

export function ExpenseDialog({ open, onClose, onSaved }: ExpenseDialogProps) {
  const toast = useToast();
  const create = useSaveMutation({
    write: "expense_create",
    send: (backend, input: ExpenseIn) => backend.createExpense(input),
    fields: EXPENSE_FIELDS,
    on_success: (expense) => {
      toast(`سُجّل المصروف بسند ${expense.serial}.`);
      onSaved(expense);
    },
  });
  const problems = useFieldProblems();
  const [form, set_form] = useDialogForm(open, null, fresh_expense, () => {
    create.clear();
    problems.clear();
  });
  return (
    <Dialog
      open={open}
      onClose={onClose}
      title="تسجيل مصروف"
      description="يُخصم من الخزينة أو المصرف، ويصدر له سند صرف مرقّم."
      footer={
        <>
          <Button variant="primary" busy={create.pending} form="expense-form" type="submit">حفظ وإصدار السند</Button>
          <Button variant="ghost" onClick={onClose}>إلغاء</Button>
        </>
      }
    >
      {open && <ExpenseFields form={form} set_form={set_form} create={create} problems={problems} />}
    </Dialog>
  );
}

interface ExpenseFieldsProps {
  form: ExpenseForm;
  set_form: (update: (form: ExpenseForm) => ExpenseForm) => void;
  create: Write<ExpenseIn, ExpenseView>;
  problems: ReturnType<typeof useFieldProblems>;
}

function ExpenseFields({ form, set_form, create, problems }: ExpenseFieldsProps) {
  const backend = useBackend();
  const toast = useToast();
  const ids = useId();
  const id = (part: string) => `${ids}-${part}`;
  const categories = useQuery({ queryKey: query_keys.expense_categories(), queryFn: () => backend.listExpenseCategories() }).data ?? [];
  const accounts = useQuery({ queryKey: query_keys.money_accounts(), queryFn: () => backend.listMoneyAccounts() }).data ?? [];
  const [adding, set_adding] = useState<string | null>(null);
  const add_category = useWrite({
    write: "expense_category_save",
    send: (b, name: string) => b.saveExpenseCategory({ name }),
  });
  const candidates = candidate_accounts(accounts, form.method);
  const errors = create.field_errors;
  const edit = (change: Partial<ExpenseForm>) => set_form((current) => ({ ...current, ...change }));
  const note_problem = problems.note;

  const save = () => {
    const own = expense_form_errors(form, accounts);
    create.set_field_errors(own);
    if (Object.keys(own).length === 0 && !problems.any) create.submit(expense_input(form, accounts));
  };
  const add = () => {
    const name = (adding ?? "").trim();
    add_category
      .run(name)
      .then((saved) => {
        edit({ category_id: saved.id });
        set_adding(null);
      })
      .catch((failure: unknown) => toast(error_text(failure, "تعذّر إضافة البند."), "error"));
  };

  return (
    <form
      id="expense-form"
      className="form-grid"
      autoComplete="off"
      onKeyDown={enter_runs(() => (adding === null ? save() : undefined))}
      onSubmit={(event) => {
        event.preventDefault();
        save();
      }}
    >
      <Field label="البند" htmlFor={id("category")} error={errors.category_id}>
        {adding === null ? (
          <Select
            id={id("category")}
            value={form.category_id}
            onChange={(event) => (event.target.value === NEW_CATEGORY ? set_adding("") : edit({ category_id: event.target.value }))}
            options={[
              { value: "", label: "اختر…" },
              ...categories.filter((category) => category.active).map((category) => ({ value: category.id, label: category.name })),
              { value: NEW_CATEGORY, label: "+ بند جديد…" },
            ]}
          />
        ) : (
          <div className="inline-add">
            <TextInput
              id={id("category")}
              autoFocus
              placeholder="اسم البند، مثل «مياه شرب»"
              value={adding}
              onChange={(event) => set_adding(event.target.value)}
              onKeyDown={(event) => {
                if (event.key === "Enter") {
                  event.preventDefault();
                  if (adding.trim().length >= 2) add();
                }
              }}
            />
            <Button size="sm" disabled={adding.trim().length < 2} busy={add_category.pending} onClick={add}>إضافة</Button>
            <Button size="sm" variant="ghost" onClick={() => set_adding(null)}>تراجع</Button>
          </div>
        )}
      </Field>
      <MoneyField label="المبلغ" id={id("amount")} required error={errors.amount} value={form.amount === 0 ? null : form.amount} onChange={(amount) => edit({ amount: amount ?? 0 })} />
      <Field label="يُدفع من" className="span-2" error={errors.method}>
        <SegmentedControl<PaymentMethod>
          label="يُدفع من"
          value={form.method}
          onChange={(method) => edit({ method, money_account_id: undefined })}
          options={[
            { value: "cash", label: "الخزينة (كاش)", icon: <Banknote aria-hidden="true" /> },
            { value: "transfer", label: "المصرف (تحويل)", icon: <Landmark aria-hidden="true" /> },
          ]}
        />
      </Field>
      {candidates.length >= 2 && (
        <Field label={form.method === "cash" ? "الخزينة" : "الحساب المصرفي"} htmlFor={id("account")}>
          <Select
            id={id("account")}
            value={form.money_account_id ?? candidates[0].id}
            onChange={(event) => edit({ money_account_id: event.target.value })}
            options={candidates.map((account) => ({ value: account.id, label: account.name }))}
          />
        </Field>
      )}
      {form.method === "transfer" && (
        <Field label="رقم الحوالة" htmlFor={id("ref")} error={errors.transfer_ref}>
          <TextInput id={id("ref")} ltr value={form.transfer_ref ?? ""} onChange={(event) => edit({ transfer_ref: event.target.value })} />
        </Field>
      )}
      <DateField
        label="التاريخ"
        id={id("date")}
        max={today_local()}
        error={errors.date}
        value={form.date}
        onChange={day_or_default((date) => edit({ date }), today_local, (problem) => note_problem("date", problem))}
      />
      <Field label="المستفيد" optional htmlFor={id("paid-to")}>
        <TextInput id={id("paid-to")} placeholder="مثال: الشركة العامة للكهرباء" value={form.paid_to ?? ""} onChange={(event) => edit({ paid_to: event.target.value })} />
      </Field>
      <Field label="ملاحظة" optional htmlFor={id("note")}>
        <TextInput id={id("note")} placeholder="مثال: فاتورة أكتوبر" value={form.note ?? ""} onChange={(event) => edit({ note: event.target.value })} />
      </Field>
    </form>
  );
}
