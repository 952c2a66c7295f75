// The money desk: a strip of up to four tabs (receipts, expenses, money accounts, the daily cash
// close), each shown only to users who may use it; only the current tab exists. The receipts tab
// lists one business day's receipts with that day's totals by payment method.
import { useState } from "react";
import { useQuery } from "@tanstack/react-query";
import { ReceiptStub, Tabs } from "../../components";
import { DateField } from "../../components/DateField";
import { useActions } from "../../lib/actions";
import { useBackend } from "../../lib/backend";
import { day_or_default } from "../../lib/dialog_form";
import { format_clock, format_long_date, format_money, today_local } from "../../lib/format";
import type { PermissionKey } from "../../lib/permissions";
import { reads } from "../../lib/reads";
import { usePermission } from "../../lib/session";
import { useTimeFormat } from "../../lib/time_format";
import type { ReceiptView } from "../../lib/types";
import { AccountsTab } from "./AccountsTab";
import { CashCloseView } from "./CashCloseView";
import { ExpensesTab } from "./ExpensesTab";

type TabValue = "receipts" | "expenses" | "accounts" | "close";

export const FINANCE_TABS: ReadonlyArray<{ value: TabValue; label: string; keys: readonly PermissionKey[] }> = [
  { value: "receipts", label: "الإيصالات", keys: ["receipts.view"] },
  { value: "expenses", label: "المصروفات", keys: ["expenses.view", "expenses.create"] },
  { value: "accounts", label: "الخزينة والمصارف", keys: ["accounts.view", "transfers.create"] },
  { value: "close", label: "إقفال الخزينة", keys: ["cash.close"] },
];

const TAB_CONTENT: Record<TabValue, () => React.JSX.Element | null> = {
  receipts: ReceiptsTab,
  expenses: ExpensesTab,
  accounts: AccountsTab,
  close: CashCloseView,
};

export function FinanceScreen() {
  const can = usePermission();
  const [chosen, set_chosen] = useState<TabValue | "">("");
  const visible = FINANCE_TABS.filter((tab) => can(...tab.keys));
  const current = visible.find((tab) => tab.value === chosen) ?? visible[0];
  const Content = current ? TAB_CONTENT[current.value] : null;
  return (
    <div className="page finance">
      <header className="page__head">
        <div>
          <h1>المالية</h1>
          <p>الإيصالات، والمصروفات، والخزينة والمصارف، وإقفال الخزينة اليومي.</p>
        </div>
      </header>
      {current && Content && (
        <>
          <Tabs<TabValue> tabs={visible} value={current.value} onChange={set_chosen} />
          <Content key={current.value} />
        </>
      )}
    </div>
  );
}

/** The valid receipts' sums by method; void ones are listed but count in no figure. */
export function receipt_totals(rows: readonly ReceiptView[]): { cash: number; transfer: number } {
  let cash = 0;
  let transfer = 0;
  for (const row of rows) {
    if (row.status !== "valid") continue;
    if (row.method === "cash") cash += row.amount;
    else transfer += row.amount;
  }
  return { cash, transfer };
}

function ReceiptsTab() {
  // The receipts' clock follows the page-wide format.
  useTimeFormat();
  const backend = useBackend();
  const actions = useActions();
  const [day, set_day] = useState(today_local);
  const list = useQuery(reads.receipts(backend, day));
  const rows = list.data ?? [];
  const { cash, transfer } = receipt_totals(rows);
  return (
    <section className="fin">
      <div className="fin__bar">
        <DateField
          label="اليوم"
          id="receipts-day"
          className="fin__day"
          value={day}
          // Any day may be chosen, later ones included; an emptied field is today again.
          onChange={day_or_default(set_day, today_local)}
        />
        <dl className="fin__totals">
          <div>
            <dt>كاش</dt>
            <dd className="num">{format_money(cash)}</dd>
          </div>
          <div>
            <dt>تحويل</dt>
            <dd className="num">{format_money(transfer)}</dd>
          </div>
          <div>
            <dt>الإجمالي</dt>
            <dd className="num">
              {format_money(cash + transfer)} <small>د.ل</small>
            </dd>
          </div>
        </dl>
      </div>
      {rows.length === 0 ? (
        <p className="muted">لا توجد إيصالات في {format_long_date(day)}.</p>
      ) : (
        <div className="stubgrid">
          {rows.map((row) => (
            <ReceiptStub
              key={row.id}
              serial={row.serial}
              time={format_clock(row.issued_at)}
              name={row.student_name}
              sub={row.description}
              amount={format_money(row.amount)}
              method={row.method === "cash" ? "كاش" : "تحويل"}
              void={row.status === "void"}
              onClick={() => actions.openReceipt(row.id)}
            />
          ))}
        </div>
      )}
    </section>
  );
}
