// The first screen of a signed-in user: a greeting, the student search with the keyboard focus,
// the quick actions the user's permissions allow, and the business day at a glance (today's
// sessions, the money taken today, the students who owe now and the last receipts).
import { useId } from "react";
import { Link, useNavigate } from "@tanstack/react-router";
import { useQuery } from "@tanstack/react-query";
import { Banknote, ClipboardPlus, LockKeyhole, Printer, ReceiptText, UserPlus, type LucideIcon } from "lucide-react";
import { Frieze, ReceiptStub } from "../../components";
import { StudentSearch } from "../../components/StudentSearch";
import { useActions, type FrontDeskActions } from "../../lib/actions";
import { useBackend } from "../../lib/backend";
import {
  CENTER_TIME_ZONE, center_today, count_days, count_receipts, count_sessions, count_students, format_clock, format_long_date,
  format_money, format_time,
} from "../../lib/format";
import type { PermissionKey } from "../../lib/permissions";
import { query_keys } from "../../lib/query";
import { usePermission, useSession } from "../../lib/session";
import { useTimeFormat } from "../../lib/time_format";
import type { HomeDashboard } from "../../lib/types";

type Go = (to: "/finance") => void;

interface QuickAction {
  label: string;
  hint: string;
  icon: LucideIcon;
  primary: boolean;
  permission: PermissionKey;
  run: (actions: FrontDeskActions, go: Go) => void;
}

export const QUICK_ACTIONS: readonly QuickAction[] = [
  { label: "تسجيل في دورة", hint: "طالب جديد أو حالي", icon: ClipboardPlus, primary: true, permission: "enroll.create", run: (a) => a.enroll() },
  { label: "قبض دفعة", hint: "كاش أو تحويل", icon: Banknote, primary: true, permission: "payments.take", run: (a) => a.takePayment() },
  { label: "طالب جديد", hint: "بيانات فقط", icon: UserPlus, primary: false, permission: "students.create", run: (a) => a.newStudent() },
  { label: "نسخة إيصال", hint: "إعادة الطباعة", icon: Printer, primary: false, permission: "receipts.reprint", run: (_, go) => go("/finance") },
  { label: "تسجيل مصروف", hint: "إيجار، كهرباء…", icon: ReceiptText, primary: false, permission: "expenses.create", run: (_, go) => go("/finance") },
  { label: "إقفال الخزينة", hint: "آخر اليوم", icon: LockKeyhole, primary: false, permission: "cash.close", run: (_, go) => go("/finance") },
];

/** "صباح الخير" before noon in Tripoli, "مساء الخير" from noon on. */
export function greeting(now: Date): string {
  const hour = Number(new Intl.DateTimeFormat("en-GB", { timeZone: CENTER_TIME_ZONE, hour: "2-digit", hourCycle: "h23" }).format(now));
  return hour < 12 ? "صباح الخير" : "مساء الخير";
}

/** The full name up to its first space. */
export function first_name(full_name: string): string {
  const space = full_name.indexOf(" ");
  return space < 0 ? full_name : full_name.slice(0, space);
}

/** How late a due is, or when it falls due. */
export function due_phrase(days_late: number, due_date: string, today: string): string {
  if (days_late > 0) return `متأخر ${count_days(days_late)}`;
  return due_date === today ? "مستحق اليوم" : "مستحق قريباً";
}

const SHOWN_DUES = 4;
const SHOWN_RECEIPTS = 3;

export function HomeScreen() {
  const backend = useBackend();
  const actions = useActions();
  const navigate = useNavigate();
  const can = usePermission();
  const { data: session } = useSession();
  const home = useQuery({ queryKey: query_keys.home(), queryFn: () => backend.home() });
  const dashboard = home.data;
  const sessions_heading = useId();
  const money_heading = useId();
  const go: Go = (to) => void navigate({ to });
  const name = session ? first_name(session.user.full_name) : "";
  const now = new Date();
  // The sessions' hours and the receipts' clock follow the page-wide format.
  useTimeFormat();

  return (
    <div className="page home">
      <div className="home__hello">
        <h1>
          {greeting(now)}
          {name && `، ${name}`}
        </h1>
        <span className="muted">{format_long_date(now)}</span>
      </div>
      <StudentSearch autoFocus />
      <nav className="quick" aria-label="إجراءات سريعة">
        {QUICK_ACTIONS.filter((action) => can(action.permission)).map((action) => {
          const Icon = action.icon;
          return (
            <button
              key={action.label}
              type="button"
              className="quick__item"
              data-primary={action.primary ? "" : undefined}
              onClick={() => action.run(actions, go)}
            >
              <Icon aria-hidden="true" />
              <span>
                <b>{action.label}</b>
                <small>{action.hint}</small>
              </span>
            </button>
          );
        })}
      </nav>
      <div className="home__cols">
        <section aria-labelledby={sessions_heading}>
          <h2 className="section-title" id={sessions_heading}>
            <span>
              حصص اليوم {dashboard && <b className="num">{count_sessions(dashboard.sessions.length)}</b>}
            </span>
          </h2>
          <Sessions dashboard={dashboard} />
        </section>
        <section className="home__money" aria-labelledby={money_heading}>
          <h2 className="section-title" id={money_heading}>
            <span>
              خزينة اليوم {dashboard && <b className="num">{count_receipts(dashboard.cash.receipts)}</b>}
            </span>
          </h2>
          <Till dashboard={dashboard} />
          <h2 className="section-title home__sub">
            <span>
              مستحق ومتأخر {dashboard && <b className="num">{count_students(dashboard.dues.length)}</b>}
            </span>
          </h2>
          <Dues dashboard={dashboard} />
          <h2 className="section-title home__sub">آخر الإيصالات</h2>
          <div className="stubs">
            {dashboard?.recent_receipts.slice(0, SHOWN_RECEIPTS).map((receipt) => (
              <ReceiptStub
                key={receipt.id}
                serial={receipt.serial}
                time={format_clock(receipt.issued_at)}
                name={receipt.student_name}
                sub={receipt.description}
                amount={format_money(receipt.amount)}
                method={receipt.method === "cash" ? "كاش" : "تحويل"}
                void={receipt.status === "void"}
                onClick={() => actions.openReceipt(receipt.id)}
              />
            ))}
          </div>
        </section>
      </div>
    </div>
  );
}

const SESSION_STATE_TEXT = { upcoming: "", now: "جارية الآن", done: "انتهت" } as const;

function Sessions({ dashboard }: { dashboard: HomeDashboard | undefined }) {
  if (!dashboard) {
    return (
      <ol className="sessions">
        {[0, 1, 2, 3].map((i) => (
          <li key={i} className="sessions__row">
            <div className="skeleton" style={{ width: "70%" }} />
          </li>
        ))}
      </ol>
    );
  }
  return (
    <ol className="sessions">
      {dashboard.sessions.length === 0 && <li className="sessions__empty muted">لا توجد حصص اليوم.</li>}
      {dashboard.sessions.map((session) => (
        <li key={`${session.group_id}-${session.start}`} className="sessions__row" data-state={session.state}>
          <span className="sessions__time num">
            {format_time(session.start)}
            <small>{format_time(session.end)}</small>
          </span>
          <span className="sessions__what">
            <b>
              {session.course_name} — {session.group_name}
            </b>
            <small>
              {session.room_name} · {session.instructor_name} · <span className="num">{count_students(session.students)}</span>
            </small>
          </span>
          <span className="sessions__state">{SESSION_STATE_TEXT[session.state]}</span>
        </li>
      ))}
    </ol>
  );
}

function Till({ dashboard }: { dashboard: HomeDashboard | undefined }) {
  const cell = (label: string, amount: number | undefined) => (
    <div>
      <span>{label}</span>
      <strong className="num">
        {amount === undefined ? "—" : format_money(amount)}
        <small>د.ل</small>
      </strong>
    </div>
  );
  return (
    <div className="till">
      {cell("كاش", dashboard?.cash.cash)}
      {cell("تحويل مصرفي", dashboard?.cash.transfer)}
    </div>
  );
}

function Dues({ dashboard }: { dashboard: HomeDashboard | undefined }) {
  const dues = dashboard?.dues ?? [];
  const today = center_today();
  return (
    <>
      <ul className="dues">
        {dues.slice(0, SHOWN_DUES).map((due) => (
          <li key={due.student_id}>
            <Link className="dues__row" to="/students/$studentId" params={{ studentId: due.student_id }}>
              <span className="dues__who">
                <b>{due.student_name}</b>
                <small>{due.label}</small>
                <Frieze states={due.frieze} />
              </span>
              <span className="dues__amt">
                <span className="amount">{format_money(due.amount)}</span>
                <small data-late={due.days_late > 0 ? "" : undefined}>{due_phrase(due.days_late, due.due_date, today)}</small>
              </span>
            </Link>
          </li>
        ))}
      </ul>
      {dues.length > SHOWN_DUES && (
        <Link className="home__more" to="/students">
          عرض كل المتأخرين ({dues.length})
        </Link>
      )}
    </>
  );
}
