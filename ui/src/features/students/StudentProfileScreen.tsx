// One student: identity, what the student owes now and what falls due later, the front-desk
// actions for the student, and three tabs: the courses with every instalment, the receipts, and
// the history. The credit refund dialog opens from here when the student holds advance credit.
import { useState } from "react";
import { Link, useParams } from "@tanstack/react-router";
import { useQuery } from "@tanstack/react-query";
import { ArrowRight, Banknote, ClipboardPlus, FileText, Phone, Undo2, User } from "lucide-react";
import {
  Badge, Button, EmptyState, Frieze, INSTALLMENT_STATE_LABELS, ReceiptStub, Tabs, type BadgeTone,
} from "../../components";
import { useActions } from "../../lib/actions";
import { useBackend } from "../../lib/backend";
import {
  center_today, format_clock, format_money, format_month_year, format_phone, format_short_date, join_classes,
} from "../../lib/format";
import { query_keys } from "../../lib/query";
import { usePermission } from "../../lib/session";
import { useTimeFormat } from "../../lib/time_format";
import type { ProfileEnrollment, StudentProfile, TimelineEvent } from "../../lib/types";
import { CreditRefundDialog } from "./CreditRefundDialog";

type ProfileTab = "courses" | "receipts" | "timeline";
type Installment = ProfileEnrollment["installments"][number];

export const ENROLLMENT_STATUS_LABELS: Record<ProfileEnrollment["status"], { label: string; tone?: BadgeTone }> = {
  active: { label: "نشط", tone: "ok" },
  frozen: { label: "مجمّد", tone: "warn" },
  moved: { label: "منقول" },
  withdrawn: { label: "منسحب", tone: "danger" },
  stopped: { label: "متوقف" },
  completed: { label: "أكمل الدورة" },
};

/** The words of an instalment's state; a due instalment whose day is today reads "مستحق اليوم". */
export function installment_text(installment: Installment, today: string): string {
  if (installment.status === "due" && installment.due_date === today) return "مستحق اليوم";
  return INSTALLMENT_STATE_LABELS[installment.status];
}

const Dot = () => <span className="dot" aria-hidden="true">·</span>;

export function StudentProfileScreen() {
  const { studentId = "" }: { studentId?: string } = useParams({ strict: false });
  const backend = useBackend();
  const profile = useQuery({ queryKey: query_keys.student(studentId), queryFn: () => backend.getStudent(studentId) });
  if (!profile.data) {
    return (
      <div className="page">
        <div className="skeleton" style={{ width: 260, height: 32 }} />
        <div className="skeleton" style={{ width: "60%" }} />
      </div>
    );
  }
  return <Profile profile={profile.data} />;
}

function Profile({ profile }: { profile: StudentProfile }) {
  const actions = useActions();
  const can = usePermission();
  const [tab, set_tab] = useState<ProfileTab>("courses");
  const [refunding, set_refunding] = useState(false);
  const { student, balance, credit } = profile;
  return (
    <div className="page profile">
      <Link className="back" to="/students">
        <ArrowRight aria-hidden="true" />
        الطلاب
      </Link>
      <div className="profile__head">
        <div className="profile__who">
          <span className="profile__avatar"><User aria-hidden="true" /></span>
          <div>
            <h1>{student.full_name}</h1>
            <p className="muted">
              رقم الطالب <span className="num">{student.student_no}</span>
              <Dot />
              <Phone className="inline-icon" aria-hidden="true" /> <span className="num ltr">{format_phone(student.phone)}</span>
              {student.guardian_name && (
                <>
                  <Dot />
                  ولي الأمر: {student.guardian_name}
                  {student.guardian_phone && (
                    <>
                      {" "}
                      <span className="num ltr">{format_phone(student.guardian_phone)}</span>
                    </>
                  )}
                </>
              )}
            </p>
          </div>
        </div>
        <BalanceBlock balance={balance} due_later={profile.due_later} />
      </div>
      <div className="profile__actions">
        {can("payments.take") && (
          <Button variant="primary" icon={<Banknote aria-hidden="true" />} onClick={() => actions.takePayment(student.id)}>
            قبض دفعة
          </Button>
        )}
        {can("enroll.create") && (
          <Button variant="secondary" icon={<ClipboardPlus aria-hidden="true" />} onClick={() => actions.enroll(student.id)}>
            تسجيل في دورة
          </Button>
        )}
        {credit > 0 && can("credit.refund") && (
          <Button variant="secondary" icon={<Undo2 aria-hidden="true" />} onClick={() => set_refunding(true)}>
            استرداد الرصيد
          </Button>
        )}
        {/* No statement of account exists yet: the button is shown, and plainly does nothing. */}
        <Button variant="ghost" icon={<FileText aria-hidden="true" />} disabled>
          كشف حساب
        </Button>
      </div>
      <Tabs<ProfileTab>
        value={tab}
        onChange={set_tab}
        tabs={[
          { value: "courses", label: `الدورات (${profile.enrollments.length})` },
          { value: "receipts", label: `الإيصالات (${profile.receipts.length})` },
          { value: "timeline", label: "السجل" },
        ]}
      />
      {tab === "courses" && <Courses profile={profile} />}
      {tab === "receipts" && <Receipts profile={profile} />}
      {tab === "timeline" && <Timeline events={profile.timeline} />}
      <CreditRefundDialog
        studentId={student.id}
        studentName={student.full_name}
        credit={credit}
        open={refunding}
        onClose={() => set_refunding(false)}
      />
    </div>
  );
}

function BalanceBlock({ balance, due_later }: { balance: number; due_later: number }) {
  return (
    <div className={join_classes("profile__balance", balance > 0 && "is-owe", balance < 0 && "is-credit")}>
      <span>{balance > 0 ? "مستحق عليه الآن" : balance < 0 ? "رصيد له" : "لا مستحقات الآن"}</span>
      <strong className="num">
        {format_money(Math.abs(balance))}
        <small>د.ل</small>
      </strong>
      {due_later > 0 && (
        <span className="profile__upcoming">
          أقساط قادمة <b className="num">{format_money(due_later)}</b> د.ل
        </span>
      )}
    </div>
  );
}

function Courses({ profile }: { profile: StudentProfile }) {
  const actions = useActions();
  const today = center_today();
  if (profile.enrollments.length === 0) {
    return (
      <EmptyState
        title="غير مسجّل في أي دورة"
        action={
          <Button variant="primary" icon={<ClipboardPlus aria-hidden="true" />} onClick={() => actions.enroll(profile.student.id)}>
            تسجيل في دورة
          </Button>
        }
      />
    );
  }
  return (
    <div className="enrs">
      {profile.enrollments.map((enrollment) => {
        const monthly = enrollment.pricing_type === "monthly";
        const status = ENROLLMENT_STATUS_LABELS[enrollment.status];
        return (
          <section key={enrollment.id} className="enr" aria-label={enrollment.course_name}>
            <div className="enr__head">
              <div>
                <h2>
                  {enrollment.course_name} <span className="muted">— {enrollment.group_name}</span>
                </h2>
                <p className="muted">
                  {monthly
                    ? `رسوم شهرية ${format_money(enrollment.monthly_fee ?? 0)} د.ل · تُستحق يوم ${enrollment.billing_day ?? ""} من كل شهر`
                    : `السعر بعد الخصم ${format_money(enrollment.net_total)} د.ل`}
                </p>
              </div>
              <Badge tone={status.tone}>{status.label}</Badge>
            </div>
            <div className="enr__frieze">
              <Frieze size="lg" states={enrollment.installments.map((installment) => installment.status)} />
              <span className="enr__sum">
                مدفوع <b className="num">{format_money(enrollment.paid)}</b>
                <Dot />
                متبقٍ <b className={join_classes("num", enrollment.remaining > 0 && "amount--owe")}>{format_money(enrollment.remaining)}</b>
              </span>
            </div>
            <table className="zv-table enr__table">
              <thead>
                <tr>
                  <th>{monthly ? "الشهر" : "القسط"}</th>
                  <th>تاريخ الاستحقاق</th>
                  <th className="zv-num">المبلغ</th>
                  <th className="zv-num">المدفوع</th>
                  <th>الحالة</th>
                </tr>
              </thead>
              <tbody>
                {enrollment.installments.map((installment) => (
                  <tr key={`${installment.seq}-${installment.due_date}`}>
                    <td>{monthly ? format_month_year(installment.due_date) : `القسط ${installment.seq}`}</td>
                    <td className="num">{format_short_date(installment.due_date)}</td>
                    <td className="zv-num">{format_money(installment.amount)}</td>
                    <td className="zv-num">{format_money(installment.paid)}</td>
                    <td>
                      <span className={`inst inst--${installment.status}`}>
                        <Frieze states={[installment.status]} label={INSTALLMENT_STATE_LABELS[installment.status]} />
                        {installment_text(installment, today)}
                      </span>
                    </td>
                  </tr>
                ))}
              </tbody>
            </table>
          </section>
        );
      })}
    </div>
  );
}

function Receipts({ profile }: { profile: StudentProfile }) {
  const actions = useActions();
  if (profile.receipts.length === 0) return <EmptyState title="لا توجد إيصالات بعد" />;
  return (
    <div className="stubgrid">
      {profile.receipts.map((receipt) => (
        <ReceiptStub
          key={receipt.id}
          serial={receipt.serial}
          time={format_short_date(receipt.issued_at)}
          name={receipt.description}
          amount={format_money(receipt.amount)}
          method={receipt.method === "cash" ? "كاش" : "تحويل"}
          void={receipt.status === "void"}
          onClick={() => actions.openReceipt(receipt.id)}
        />
      ))}
    </div>
  );
}

function Timeline({ events }: { events: readonly TimelineEvent[] }) {
  // The events' clock follows the page-wide format.
  useTimeFormat();
  return (
    <ol className="timeline">
      {events.map((event, index) => (
        <li key={index} data-kind={event.kind}>
          <span className="timeline__when num">
            {format_short_date(event.at)} <small>{format_clock(event.at)}</small>
          </span>
          <span>
            <TimelineText event={event} />
          </span>
        </li>
      ))}
    </ol>
  );
}

function TimelineText({ event }: { event: TimelineEvent }) {
  switch (event.kind) {
    case "enrolled":
      return (
        <>
          سُجّل في <b>{event.group}</b> بمبلغ <b className="num">{format_money(event.amount)}</b> د.ل
        </>
      );
    case "payment":
      return (
        <>
          دفع <b className="num">{format_money(event.amount ?? 0)}</b> د.ل {event.method === "cash" ? "كاش" : "تحويل"} · إيصال{" "}
          <span className="serial">{event.serial}</span>
        </>
      );
    case "void":
      return (
        <>
          أُلغي الإيصال <span className="serial">{event.serial}</span>
        </>
      );
  }
}
