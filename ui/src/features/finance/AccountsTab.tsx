// The centre's money accounts (cash boxes and bank accounts) with their ledger balances and totals,
// the transfers between them, and the dialogs that add or edit an account, enter its opening
// balance once, and record a transfer.
import { useId, useState, type ReactNode } from "react";
import { useQuery } from "@tanstack/react-query";
import { ArrowLeftRight, Banknote, Landmark, Plus } from "lucide-react";
import { Badge, Button, Dialog, EmptyState, Field, MoneyField, SegmentedControl, Select, TextInput, enter_runs, useToast } from "../../components";
import { DateField } from "../../components/DateField";
import { VirtualTableBody } from "../../components/VirtualTableBody";
import { useBackend } from "../../lib/backend";
import { day_or_default, useDialogForm, useFieldProblems } from "../../lib/dialog_form";
import { format_display_date, format_money, join_classes, today_local } from "../../lib/format";
import { query_keys } from "../../lib/query";
import { usePermission } from "../../lib/session";
import type { MoneyAccountIn, MoneyAccountView, OpeningIn, TransferIn } from "../../lib/types";
import { useSaveMutation } from "../../lib/write";

/** The in-use accounts' balances: cash boxes, bank accounts and both; stopped accounts count in none. */
export function account_totals(accounts: readonly MoneyAccountView[]): { cash: number; bank: number; all: number } {
  let cash = 0;
  let bank = 0;
  for (const account of accounts) {
    if (!account.active) continue;
    if (account.kind === "cash") cash += account.balance;
    else bank += account.balance;
  }
  return { cash, bank, all: cash + bank };
}

type AccountTarget = { account: MoneyAccountView | null };

const TRANSFER_ROW_HEIGHT = 48;

export function AccountsTab() {
  const backend = useBackend();
  const can = usePermission();
  const accounts = useQuery({ queryKey: query_keys.money_accounts(), queryFn: () => backend.listMoneyAccounts() }).data ?? [];
  const transfers = useQuery({ queryKey: query_keys.transfers(), queryFn: () => backend.listTransfers() }).data ?? [];
  const [editing, set_editing] = useState<AccountTarget | null>(null);
  const [opening, set_opening] = useState<MoneyAccountView | null>(null);
  const [transferring, set_transferring] = useState(false);
  const active = accounts.filter((account) => account.active);
  const totals = account_totals(accounts);

  return (
    <section className="fin">
      <div className="fin__bar">
        <dl className="fin__totals">
          <div>
            <dt>الخزينة</dt>
            <dd className="num">{format_money(totals.cash)}</dd>
          </div>
          <div>
            <dt>المصارف</dt>
            <dd className="num">{format_money(totals.bank)}</dd>
          </div>
          <div>
            <dt>المجموع</dt>
            <dd className="num">
              {format_money(totals.all)} <small>د.ل</small>
            </dd>
          </div>
        </dl>
        <div className="fin__actions">
          {can("accounts.manage") && (
            <Button icon={<Plus aria-hidden="true" />} onClick={() => set_editing({ account: null })}>حساب مصرفي جديد</Button>
          )}
          {can("transfers.create") && (
            <Button variant="primary" icon={<ArrowLeftRight aria-hidden="true" />} disabled={active.length < 2} onClick={() => set_transferring(true)}>
              تحويل بين الحسابات
            </Button>
          )}
        </div>
      </div>
      <div className="accts">
        {accounts.map((account) => (
          <article key={account.id} className={join_classes("acct", !account.active && "acct--off")}>
            <div className="acct__head">
              {account.kind === "cash" ? <Banknote aria-hidden="true" /> : <Landmark aria-hidden="true" />}
              <div>
                <b>{account.name}</b>
                <small>{account_line(account)}</small>
              </div>
              {!account.active && <Badge>موقوف</Badge>}
            </div>
            <div className="acct__balance num">
              {format_money(account.balance)} <small>د.ل</small>
            </div>
            <div className="acct__foot">
              {!account.opening_set && (
                <Button size="sm" onClick={() => set_opening(account)}>رصيد البداية</Button>
              )}
              <Button size="sm" variant="ghost" onClick={() => set_editing({ account })}>تعديل</Button>
            </div>
          </article>
        ))}
      </div>
      <h2 className="section-title">التحويلات بين الحسابات</h2>
      {transfers.length === 0 ? (
        <EmptyState
          title="لا تحويلات بعد"
          text="عند إيداع نقدية الخزينة في المصرف أو سحب مبلغ منه، سجّله هنا ليبقى رصيد كل حساب صحيحاً."
        />
      ) : (
        <table className="zv-table" aria-rowcount={transfers.length + 1}>
          <thead>
            <tr aria-rowindex={1}>
              <th>التاريخ</th>
              <th>من</th>
              <th>إلى</th>
              <th>ملاحظة</th>
              <th className="zv-num">المبلغ</th>
            </tr>
          </thead>
          {/* Up to 2,000 transfers are listed, but only the rows in view are drawn. */}
          <VirtualTableBody
            rows={transfers}
            rowHeight={TRANSFER_ROW_HEIGHT}
            columns={5}
            renderRow={(transfer, _index, props) => (
              <tr key={transfer.id} {...props}>
                <td className="num">{format_display_date(transfer.date)}</td>
                <td>{transfer.from_name}</td>
                <td>{transfer.to_name}</td>
                <td className="zv-muted">{transfer.note ?? ""}</td>
                <td className="zv-num amount">{format_money(transfer.amount)}</td>
              </tr>
            )}
          />
        </table>
      )}
      <MoneyAccountDialog target={editing} onClose={() => set_editing(null)} />
      <OpeningBalanceDialog account={opening} onClose={() => set_opening(null)} />
      <TransferDialog open={transferring} accounts={active} onClose={() => set_transferring(false)} />
    </section>
  );
}

/** Under an account's name: "نقدية", or the bank and the masked number (left to right), or "حساب مصرفي". */
function account_line(account: MoneyAccountView): ReactNode {
  if (account.kind === "cash") return "نقدية";
  if (!account.bank_name && !account.account_no_masked) return "حساب مصرفي";
  return (
    <>
      {account.bank_name}
      {account.bank_name && account.account_no_masked && " · "}
      {account.account_no_masked && <span className="ltr num">{account.account_no_masked}</span>}
    </>
  );
}

function Foot({ label, busy, on_save, on_close, disabled }: { label: string; busy: boolean; on_save: () => void; on_close: () => void; disabled?: boolean }) {
  return (
    <>
      <Button variant="primary" busy={busy} disabled={disabled} onClick={on_save}>{label}</Button>
      <Button variant="ghost" onClick={on_close}>إلغاء</Button>
    </>
  );
}

// --- an account

/** The last digits typed: digits, "•", "*" and spaces only, then the last 8 characters. */
export function masked_digits(text: string): string {
  return text.replace(/[^0-9•* ]/g, "").slice(-8);
}

function account_form(target: AccountTarget | null): MoneyAccountIn {
  const account = target?.account;
  if (!account) return { kind: "bank", name: "", bank_name: "", account_no_masked: "" };
  const { id, kind, name, bank_name, account_no_masked, active } = account;
  return { id, kind, name, bank_name, account_no_masked, active };
}

/** What a save sends: the name trimmed, the bank's name and number trimmed or left out. */
export function account_input(form: MoneyAccountIn): MoneyAccountIn {
  const { bank_name, account_no_masked, ...rest } = form;
  const input: MoneyAccountIn = { ...rest, name: form.name.trim() };
  if (bank_name?.trim()) input.bank_name = bank_name.trim();
  if (account_no_masked?.trim()) input.account_no_masked = account_no_masked.trim();
  return input;
}

function MoneyAccountDialog({ target, onClose }: { target: AccountTarget | null; onClose: () => void }) {
  const toast = useToast();
  const ids = useId();
  const save = useSaveMutation({
    write: "money_account_save",
    send: (backend, input: MoneyAccountIn) => backend.saveMoneyAccount(input),
    fields: ["name", "active"],
    on_success: (saved) => {
      toast(`حُفظ «${saved.name}».`);
      onClose();
    },
  });
  const [form, set_form] = useDialogForm(target !== null, target, account_form, save.clear);
  const edit = (change: Partial<MoneyAccountIn>) => set_form((current) => ({ ...current, ...change }));
  const submit = () => {
    if (form.name.trim().length < 2) save.set_field_errors({ name: "اكتب اسماً للحساب." });
    else save.submit(account_input(form));
  };
  const editing = Boolean(target?.account);
  const bank = form.kind === "bank";
  return (
    <Dialog
      open={target !== null}
      onClose={onClose}
      title={editing ? "تعديل الحساب" : "حساب مصرفي جديد"}
      footer={<Foot label="حفظ" busy={save.pending} on_save={submit} on_close={onClose} />}
    >
      <form className="form-grid" autoComplete="off" onKeyDown={enter_runs(submit)} onSubmit={(event) => event.preventDefault()}>
        <Field label="اسم الحساب" htmlFor={`${ids}-name`} className="span-2" error={save.field_errors.name}>
          <TextInput
            id={`${ids}-name`}
            autoFocus
            placeholder={bank ? "مثال: مصرف الجمهورية — حساب المركز" : "الخزينة"}
            value={form.name}
            onChange={(event) => edit({ name: event.target.value })}
          />
        </Field>
        {bank && (
          <>
            <Field label="المصرف" optional htmlFor={`${ids}-bank`}>
              <TextInput id={`${ids}-bank`} placeholder="مثال: مصرف الجمهورية" value={form.bank_name ?? ""} onChange={(event) => edit({ bank_name: event.target.value })} />
            </Field>
            <Field label="آخر أرقام الحساب" optional htmlFor={`${ids}-no`} hint="للتمييز فقط؛ لا تكتب الرقم كاملاً.">
              <TextInput
                id={`${ids}-no`}
                ltr
                className="num"
                placeholder="4521"
                value={form.account_no_masked ?? ""}
                onChange={(event) => edit({ account_no_masked: masked_digits(event.target.value) })}
              />
            </Field>
          </>
        )}
        {editing && (
          <Field label="الحالة" className="span-2" error={save.field_errors.active} hint="الحساب الموقوف لا يظهر عند القبض أو الصرف، ويبقى في التقارير.">
            <SegmentedControl<"on" | "off">
              label="الحالة"
              value={form.active === false ? "off" : "on"}
              onChange={(value) => edit({ active: value === "on" })}
              options={[
                { value: "on", label: "مستخدم" },
                { value: "off", label: "موقوف" },
              ]}
            />
          </Field>
        )}
      </form>
    </Dialog>
  );
}

// --- an opening balance

interface OpeningForm {
  amount: number | null;
  date: string;
}

const fresh_opening = (): OpeningForm => ({ amount: null, date: today_local() });

function OpeningBalanceDialog({ account, onClose }: { account: MoneyAccountView | null; onClose: () => void }) {
  const toast = useToast();
  const ids = useId();
  const save = useSaveMutation({
    write: "opening_balance_set",
    send: (backend, input: OpeningIn) => backend.setOpeningBalance(input),
    fields: ["amount", "date"],
    on_success: () => {
      toast("سُجّل رصيد البداية.");
      onClose();
    },
  });
  const problems = useFieldProblems();
  const [form, set_form] = useDialogForm(account !== null, account, fresh_opening, () => {
    save.clear();
    problems.clear();
  });
  const submit = () => {
    if (account && form.amount !== null && !problems.any) save.submit({ money_account_id: account.id, amount: form.amount, date: form.date });
  };
  return (
    <Dialog
      open={account !== null}
      onClose={onClose}
      title={`رصيد البداية — ${account?.name ?? ""}`}
      description="ما كان موجوداً فعلاً يوم بدء استخدام البرنامج. يُدخل مرة واحدة، ويحتاج حساب المدير."
      footer={<Foot label="تسجيل" busy={save.pending} disabled={form.amount === null} on_save={submit} on_close={onClose} />}
    >
      <form className="form-grid" autoComplete="off" onKeyDown={enter_runs(submit)} onSubmit={(event) => event.preventDefault()}>
        <MoneyField
          label="المبلغ"
          id={`${ids}-amount`}
          autoFocus
          required
          allowZero
          error={save.field_errors.amount}
          value={form.amount}
          onChange={(amount) => set_form((current) => ({ ...current, amount }))}
        />
        <DateField
          label="بتاريخ"
          id={`${ids}-date`}
          max={today_local()}
          error={save.field_errors.date}
          value={form.date}
          onChange={day_or_default((date) => set_form((current) => ({ ...current, date })), today_local, (problem) => problems.note("date", problem))}
        />
      </form>
    </Dialog>
  );
}

// --- a transfer

interface TransferForm {
  from_account_id: string;
  to_account_id: string;
  amount: number;
  date: string;
  note: string;
}

/** From the first cash box (else the first account) to the first bank account (else the second account). */
export function fresh_transfer(accounts: readonly MoneyAccountView[]): TransferForm {
  const from = accounts.find((account) => account.kind === "cash") ?? accounts[0];
  const to = accounts.find((account) => account.kind === "bank") ?? accounts[1];
  return { from_account_id: from?.id ?? "", to_account_id: to?.id ?? "", amount: 0, date: today_local(), note: "" };
}

/** The page's checks of a transfer, all at once; only a cash box's balance is tested here. */
export function transfer_errors(form: TransferForm, accounts: readonly MoneyAccountView[]): Record<string, string> {
  const errors: Record<string, string> = {};
  if (form.from_account_id === form.to_account_id) errors.to_account_id = "اختر حسابين مختلفين.";
  const source = accounts.find((account) => account.id === form.from_account_id);
  if (form.amount === 0) errors.amount = "اكتب المبلغ.";
  else if (source?.kind === "cash" && form.amount > source.balance) errors.amount = `في ${source.name} ${format_money(source.balance)} د.ل فقط.`;
  return errors;
}

function TransferDialog({ open, accounts, onClose }: { open: boolean; accounts: readonly MoneyAccountView[]; onClose: () => void }) {
  const toast = useToast();
  const ids = useId();
  const save = useSaveMutation({
    write: "transfer_create",
    send: (backend, input: TransferIn) => backend.createTransfer(input),
    fields: ["to_account_id", "amount", "date"],
    on_success: (transfer) => {
      toast(`حُوّل ${format_money(transfer.amount)} د.ل من ${transfer.from_name} إلى ${transfer.to_name}.`);
      onClose();
    },
  });
  const problems = useFieldProblems();
  const [form, set_form] = useDialogForm(open, null, () => fresh_transfer(accounts), () => {
    save.clear();
    problems.clear();
  });
  const edit = (change: Partial<TransferForm>) => set_form((current) => ({ ...current, ...change }));
  const submit = () => {
    const errors = transfer_errors(form, accounts);
    save.set_field_errors(errors);
    if (Object.keys(errors).length > 0 || problems.any) return;
    const { note, ...rest } = form;
    save.submit(note.trim() ? { ...rest, note: note.trim() } : rest);
  };
  const choices = accounts.map((account) => ({ value: account.id, label: account.name }));
  return (
    <Dialog
      open={open}
      onClose={onClose}
      title="تحويل بين الحسابات"
      description="مثل إيداع نقدية الخزينة في المصرف، أو سحب مبلغ من المصرف إلى الخزينة."
      footer={<Foot label="تسجيل التحويل" busy={save.pending} on_save={submit} on_close={onClose} />}
    >
      <form className="form-grid" autoComplete="off" onKeyDown={enter_runs(submit)} onSubmit={(event) => event.preventDefault()}>
        <Field label="من" htmlFor={`${ids}-from`}>
          <Select
            id={`${ids}-from`}
            value={form.from_account_id}
            onChange={(event) => edit({ from_account_id: event.target.value })}
            options={accounts.map((account) => ({ value: account.id, label: `${account.name} (${format_money(account.balance)})` }))}
          />
        </Field>
        <Field label="إلى" htmlFor={`${ids}-to`} error={save.field_errors.to_account_id}>
          <Select id={`${ids}-to`} value={form.to_account_id} onChange={(event) => edit({ to_account_id: event.target.value })} options={choices} />
        </Field>
        <MoneyField
          label="المبلغ"
          id={`${ids}-amount`}
          autoFocus
          required
          error={save.field_errors.amount}
          value={form.amount === 0 ? null : form.amount}
          onChange={(amount) => edit({ amount: amount ?? 0 })}
        />
        <DateField
          label="التاريخ"
          id={`${ids}-date`}
          max={today_local()}
          error={save.field_errors.date}
          value={form.date}
          onChange={day_or_default((date) => edit({ date }), today_local, (problem) => problems.note("date", problem))}
        />
        <Field label="ملاحظة" optional htmlFor={`${ids}-note`} className="span-2">
          <TextInput id={`${ids}-note`} placeholder="مثال: إيداع مقبوضات الأسبوع" value={form.note} onChange={(event) => edit({ note: event.target.value })} />
        </Field>
      </form>
    </Dialog>
  );
}
