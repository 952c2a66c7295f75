// One person's pay statement: who they are and how they are paid; what they earned, were paid and
// are still owed; what each group earned them; every earning and every payout voucher. From here a
// user edits the person, pays out, records a bonus or a deduction, and prints a voucher again.
import { useMemo, useState, type ReactNode } from "react";
import { Link, useParams } from "@tanstack/react-router";
import { useQuery } from "@tanstack/react-query";
import { ArrowRight, Pencil, Printer } from "lucide-react";
import { Badge, Button, EmptyState, Tabs } from "../../components";
import { VirtualTableBody, type VirtualRowProps } from "../../components/VirtualTableBody";
import { useBackend } from "../../lib/backend";
import { error_text } from "../../lib/errors";
import { format_display_date, format_money, format_phone, join_classes } from "../../lib/format";
import { describe_pay_rule, describe_person_pay } from "../../lib/pay_rules";
import { items_missing, with_places } from "../../lib/first_items";
import { newer_data } from "../../lib/query";
import { reads } from "../../lib/reads";
import { usePermission } from "../../lib/session";
import type { Instructor, InstructorStatement, PayoutView } from "../../lib/types";
import { AdjustmentDialog } from "./AdjustmentDialog";
import { PayoutCopyDialog } from "./PayoutCopyDialog";
import { PayoutDialog } from "./PayoutDialog";
import { PersonDialog } from "./PersonDialog";

type Earning = InstructorStatement["earnings"][number];
type EarningSource = Earning["source"];

export const EARNING_SOURCE_LABELS: Record<EarningSource, string> = {
  payment: "من دفعة",
  charge: "من مستحق",
  session: "حصة",
  fixed: "مبلغ ثابت",
  salary: "راتب",
  adjustment: "مكافأة / خصم",
};

/** Phone, then the job (staff) or the specialties (an instructor who has some), then the pay. */
export function person_line(person: Instructor): string[] {
  const parts: string[] = [];
  if (person.kind === "staff") parts.push(person.job_title ?? "موظف");
  else if (person.specialties) parts.push(person.specialties);
  parts.push(describe_person_pay(person));
  return parts;
}

type StatementTab = "earnings" | "payouts";

/** An earning row's height before it is measured: one line with its badge. */
const EARNING_ROW_HEIGHT = 51;

export function PayStatementScreen() {
  const { instructorId = "" }: { instructorId?: string } = useParams({ strict: false });
  const backend = useBackend();
  const people = useQuery(reads.instructors(backend));
  // The balance, the payouts and the newest earnings come first; a longer statement's every earning
  // is asked for after them.
  const first = useQuery(reads.instructor_statement_first(backend, instructorId));
  const whole = useQuery({ ...reads.instructor_statement(backend, instructorId), enabled: first.data !== undefined && earnings_missing(first.data) });
  const statement = newer_data(whole, first);
  const complete = statement !== undefined && !earnings_missing(statement);
  const person = people.data?.find((entry) => entry.id === instructorId);

  // A refused statement or person list, or a person the list does not have, says so rather than
  // leaving the page busy; so does a refused rest of the earnings, rather than a list cut short.
  const refusal = first.isError ? first.error : whole.isError && !complete ? whole.error : people.isError ? people.error : null;
  if (refusal || (people.data && !person)) {
    return (
      <div className="page">
        <header className="page__head">
          <div>
            <BackLink />
            <h1>المدرّبون والموظفون</h1>
          </div>
        </header>
        <EmptyState title="تعذّر عرض كشف الحساب" text={refusal ? error_text(refusal, "تعذّر الاتصال بمحرك البرنامج.") : "لم يُعثر على المدرّب."} />
      </div>
    );
  }
  if (!statement || !person) return <div className="page" aria-busy="true" />;
  return <Statement person={person} statement={statement} />;
}

/** True while the statement holds only its newest earnings and more exist. */
function earnings_missing(statement: InstructorStatement): boolean {
  return items_missing(statement.earnings, statement.earning_count);
}

function BackLink() {
  return (
    <Link className="back" to="/instructors">
      <ArrowRight aria-hidden="true" /> المدرّبون والموظفون
    </Link>
  );
}

function Statement({ person, statement }: { person: Instructor; statement: InstructorStatement }) {
  const can = usePermission();
  const [tab, set_tab] = useState<StatementTab>("earnings");
  const [editing, set_editing] = useState(false);
  const [paying, set_paying] = useState(false);
  const [adjusting, set_adjusting] = useState(false);
  const [copy, set_copy] = useState<PayoutView | null>(null);
  const { balance, earnings, payouts } = statement;
  const earning_count = statement.earning_count ?? earnings.length;
  const is_staff = person.kind === "staff";

  return (
    <div className="page statement">
      <header className="page__head">
        <div>
          <BackLink />
          <h1>{person.full_name}</h1>
          <p>
            <span className="ltr num">{format_phone(person.phone)}</span>
            {person_line(person).map((part, index) => (
              <span key={index}>{" · "}{part}</span>
            ))}
          </p>
        </div>
        <div className="page__actions">
          <Button icon={<Pencil aria-hidden="true" />} onClick={() => set_editing(true)}>تعديل</Button>
          {can("pay.adjust") && <Button onClick={() => set_adjusting(true)}>مكافأة أو خصم</Button>}
          {can("pay.payout") && (
            <Button variant="primary" disabled={balance.owed <= 0} onClick={() => set_paying(true)}>صرف</Button>
          )}
        </div>
      </header>
      <section className="ledger-sum" aria-label="ملخص الحساب">
        <div>
          <span>المستحق</span>
          <b className="num ltr">{format_money(balance.earned)}</b>
        </div>
        <div>
          <span>المصروف</span>
          <b className="num ltr">{format_money(balance.paid)}</b>
        </div>
        <div className="ledger-sum__owed">
          <span>المتبقي له</span>
          <b className="num">
            <span className="ltr">{format_money(balance.owed)}</span> <small>د.ل</small>
          </b>
        </div>
      </section>
      {!is_staff && balance.by_group.length > 0 && (
        <table className="zv-table">
          <thead>
            <tr>
              <th>المجموعة</th>
              <th>طريقة الأجر</th>
              <th className="zv-num">المستحق منها</th>
            </tr>
          </thead>
          <tbody>
            {balance.by_group.map((group) => (
              <tr key={group.group_id}>
                <td><b>{group.group_name}</b></td>
                <td>{describe_pay_rule(group.rule)}</td>
                <td className="zv-num signed amount">{format_money(group.earned)}</td>
              </tr>
            ))}
          </tbody>
        </table>
      )}
      <Tabs<StatementTab>
        value={tab}
        onChange={set_tab}
        tabs={[
          { value: "earnings", label: `تفاصيل المستحق (${earning_count})` },
          { value: "payouts", label: `سندات الصرف (${payouts.length})` },
        ]}
      />
      {tab === "earnings" && <EarningsTable earnings={earnings} count={earning_count} is_staff={is_staff} />}
      {tab === "payouts" && <PayoutsTable payouts={payouts} onCopy={set_copy} />}
      {/* A dialog is put on the page only while it is open: the statement opens without drawing them. */}
      {editing && <PersonDialog open instructor={person} onClose={() => set_editing(false)} />}
      {paying && <PayoutDialog row={balance} onClose={() => set_paying(false)} />}
      {adjusting && <AdjustmentDialog row={balance} onClose={() => set_adjusting(false)} />}
      {copy !== null && <PayoutCopyDialog payout={copy} onClose={() => set_copy(null)} />}
    </div>
  );
}

function draw_earning(earning: Earning | undefined, index: number, props: VirtualRowProps): ReactNode {
  if (earning === undefined) {
    // An earning still on its way: its place kept, faintly shaded.
    return (
      <tr key={`waiting-${index}`} {...props} className="statement__waiting" style={{ height: EARNING_ROW_HEIGHT }}>
        <td colSpan={4} />
      </tr>
    );
  }
  return (
    <tr key={earning.id} {...props}>
      <td className="num">{format_display_date(earning.at)}</td>
      <td className="zv-muted">{earning.group_name}</td>
      <td>
        <Badge tone={earning.amount < 0 ? "danger" : undefined}>{EARNING_SOURCE_LABELS[earning.source] ?? earning.source}</Badge> {earning.description_ar}
      </td>
      <td className={join_classes("zv-num", "signed", "amount", earning.amount < 0 && "neg")}>{format_money(earning.amount)}</td>
    </tr>
  );
}

function EarningsTable({ earnings, count, is_staff }: { earnings: readonly Earning[]; count: number; is_staff: boolean }) {
  const rows = useMemo(() => with_places(earnings, count), [earnings, count]);
  if (count === 0) {
    return (
      <EmptyState
        title="لا مستحقات بعد"
        text={is_staff ? "يُحتسب الراتب تلقائياً أول كل شهر." : "تظهر هنا تلقائياً عند قبض دفعات الطلاب أو عقد الحصص أو أول كل شهر للراتب."}
      />
    );
  }
  // Three years of a person's earnings run to thousands of rows: only those in view are drawn.
  return (
    <table className="zv-table">
      <thead>
        <tr>
          <th>التاريخ</th>
          <th className="zv-muted">المجموعة</th>
          <th>البيان</th>
          <th className="zv-num">المبلغ</th>
        </tr>
      </thead>
      <VirtualTableBody
        rows={rows}
        rowHeight={EARNING_ROW_HEIGHT}
        columns={4}
        overscan={4}
        renderRow={draw_earning}
      />
    </table>
  );
}

function PayoutsTable({ payouts, onCopy }: { payouts: PayoutView[]; onCopy: (payout: PayoutView) => void }) {
  if (payouts.length === 0) return <EmptyState title="لم يُصرف له شيء بعد" />;
  return (
    <table className="zv-table">
      <thead>
        <tr>
          <th>السند</th>
          <th>التاريخ</th>
          <th>الطريقة</th>
          <th>البيان</th>
          <th className="zv-num">المبلغ</th>
          <th />
        </tr>
      </thead>
      <tbody>
        {payouts.map((payout) => (
          <tr key={payout.id}>
            <td><span className="serial">{payout.serial}</span></td>
            <td className="num">{format_display_date(payout.paid_at)}</td>
            <td>{payout.method === "cash" ? "كاش" : "تحويل"}</td>
            <td className="muted">{payout.note ?? ""}</td>
            <td className="zv-num amount">{format_money(payout.amount)}</td>
            <td className="row-actions">
              <Button
                variant="ghost"
                size="sm"
                aria-label={`طباعة السند ${payout.serial}`}
                icon={<Printer aria-hidden="true" />}
                onClick={() => onCopy(payout)}
              />
            </td>
          </tr>
        ))}
      </tbody>
    </table>
  );
}
