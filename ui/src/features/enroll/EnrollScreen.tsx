// The enrolment screen: four steps on the right (the student; the course and group; how the course
// is paid, with an optional discount and extra fees; what is paid today) and a summary on the left
// quoted natively after every change. Confirming sends the same input to the commit, through a
// manager's approval when the native side asks for one.
import { useNavigate } from "@tanstack/react-router";
import { Check, UserPlus, X } from "lucide-react";
import { ApprovalDialog, Button, Field, Frieze, MoneyField, TextInput, useToast } from "../../components";
import { PaymentMethodField } from "../../components/PaymentMethodField";
import { StudentSearch } from "../../components/StudentSearch";
import { useActions } from "../../lib/actions";
import { useApprovalFlow } from "../../lib/approval";
import { is_ui_error } from "../../lib/bridge";
import { error_text } from "../../lib/errors";
import { count_seats, format_money, format_phone, format_short_date } from "../../lib/format";
import { useTimeFormat } from "../../lib/time_format";
import type { ApprovalIn, EnrollCommitResult, EnrollIn, FirstPaymentIn, GroupDetail } from "../../lib/types";
import { useWrite } from "../../lib/write";
import { useEnrollForm } from "./enroll_form";
import { can_confirm, schedule_parts } from "./enroll_input";
import { PlanStep } from "./PlanStep";
import { Step } from "./Step";

/** The open groups gathered by course, courses in the order they first occur. */
function by_course(groups: readonly GroupDetail[]): Array<[string, GroupDetail[]]> {
  const courses = new Map<string, GroupDetail[]>();
  for (const group of groups) {
    const list = courses.get(group.course_name) ?? [];
    list.push(group);
    courses.set(group.course_name, list);
  }
  return [...courses];
}

export function EnrollScreen() {
  const form = useEnrollForm();
  const { choices, choose, group, quote, record, paying, method, reference, discount } = form;
  const pays_today = paying !== null && paying > 0;
  const actions = useActions();
  const toast = useToast();
  const navigate = useNavigate();

  const commit = useWrite({
    write: "enroll_commit",
    send: (b, vars: { input: EnrollIn; approval: ApprovalIn | null }) => b.enrollCommit(vars.input, vars.approval),
  });
  const on_success = (result: EnrollCommitResult) => {
    toast(`تم تسجيل ${record?.student.full_name ?? "الطالب"} في ${group?.course_name ?? ""}.`);
    void navigate({ to: "/students/$studentId", params: { studentId: choices.student_id! } });
    if (result.receipt) actions.openReceipt(result.receipt.id);
  };
  const flow = useApprovalFlow<EnrollCommitResult>({
    on_success,
    on_first_failure: (failure) => toast(error_text(failure), "error"),
    on_dialog_failure: (failure) => {
      if (is_ui_error(failure) && failure.error.code === "approval_invalid") return failure.error.message_ar;
      toast(error_text(failure), "error");
      return null;
    },
  });

  const allowed = can_confirm({
    has_quote: quote !== undefined,
    group_full: quote?.group_full ?? false,
    pay_now: paying,
    method,
    reference,
    mode: choices.mode,
    value: choices.value,
    reason: choices.reason,
    committing: flow.pending,
    entry_problem: form.entry_problem,
  });
  const confirm = () => {
    const input = form.input;
    if (!allowed || !input) return;
    const sent: EnrollIn = { ...input };
    if (pays_today) {
      const payment: FirstPaymentIn = { amount: paying, method };
      if (method === "transfer") payment.transfer_ref = reference;
      sent.first_payment = payment;
    }
    flow.start((approval) => commit.run({ input: sent, approval }));
  };

  const monthly = group?.pricing_type === "monthly";
  const discount_line = quote?.lines.find((line) => line.kind === "discount");

  return (
    <div className="page enroll">
      <header className="page__head">
        <div>
          <h1>تسجيل في دورة</h1>
          <p>اختر الطالب والمجموعة وطريقة الدفع. الملخص على اليسار يتحدّث مع كل اختيار.</p>
        </div>
      </header>
      <div className="enroll__grid">
        <div className="enroll__form">
          <Step n={1} title="الطالب">
            {record ? (
              <div className="picked">
                <div>
                  <b>{record.student.full_name}</b>
                  <small className="muted">
                    رقم <span className="num">{record.student.student_no}</span> ·{" "}
                    <span className="num ltr">{format_phone(record.student.phone)}</span>
                    {record.balance > 0 && (
                      <>
                        {" · "}
                        <span className="amount--owe">عليه {format_money(record.balance)} د.ل</span>
                      </>
                    )}
                  </small>
                </div>
                <Button variant="ghost" size="sm" icon={<X aria-hidden="true" />} onClick={() => choose({ student_id: undefined })}>
                  تغيير
                </Button>
              </div>
            ) : (
              <div className="step__body">
                <StudentSearch autoFocus onPick={(row) => choose({ student_id: row.id })} />
                <Button variant="ghost" icon={<UserPlus aria-hidden="true" />} onClick={() => actions.newStudent({ thenEnroll: true })}>
                  طالب جديد غير مسجّل
                </Button>
              </div>
            )}
          </Step>
          <Step n={2} title="الدورة والمجموعة">
            <div className="groups" role="radiogroup" aria-label="المجموعة">
              {by_course(form.groups).map(([course, list]) => (
                <div key={course} className="groups__course">
                  <h3>{course}</h3>
                  {list.map((g) => (
                    <GroupButton key={g.id} group={g} chosen={g.id === choices.group_id} onChoose={() => choose({ group_id: g.id })} />
                  ))}
                </div>
              ))}
            </div>
          </Step>
          <PlanStep form={form} />
          {group && (
            <Step n={4} title="الدفع الآن">
              <div className="row2">
                <MoneyField
                  label="المبلغ المدفوع اليوم"
                  id="en-pay"
                  hint="اتركه فارغاً إن لم يدفع الطالب الآن."
                  allowZero
                  value={paying}
                  onChange={form.set_paying}
                />
                <PaymentMethodField value={method} onChange={form.set_method} transferLabel="تحويل" />
                {method === "transfer" && pays_today && (
                  <Field
                    label="رقم الحوالة أو مرجعها"
                    htmlFor="en-ref"
                    className="span-2"
                    error={reference.trim() === "" ? "مطلوب لتحويل مصرفي." : undefined}
                  >
                    <TextInput id="en-ref" ltr value={reference} onChange={(e) => form.set_reference(e.target.value)} />
                  </Field>
                )}
              </div>
            </Step>
          )}
        </div>
        <aside className="summary" aria-label="ملخص التسجيل">
          <h2>الملخص</h2>
          {quote ? (
            <>
              <dl className="zv-sum">
                {quote.lines.map((line, index) => (
                  <SumRow key={index} label={line.label} negative={line.kind === "discount"} amount={format_money(line.amount)} />
                ))}
                <dt className="zv-sum__total">{monthly ? "مستحق الشهر الأول" : "الإجمالي"}</dt>
                <dd className="zv-sum__total">
                  {format_money(quote.total)} <small className="muted">د.ل</small>
                </dd>
              </dl>
              {quote.installments.length > 1 && (
                <div className="summary__plan">
                  <Frieze states={quote.installments.map(() => "due" as const)} />
                  <ol>
                    {quote.installments.map((installment) => (
                      <li key={installment.seq}>
                        <span>
                          القسط {installment.seq} <small className="muted num">{format_short_date(installment.due_date)}</small>
                        </span>
                        <span className="amount">{format_money(installment.amount)}</span>
                      </li>
                    ))}
                  </ol>
                </div>
              )}
              <p className="summary__pay">
                {pays_today ? (
                  <>
                    يدفع اليوم <b className="num">{format_money(paying)} د.ل</b> {method === "cash" ? "كاش" : "تحويل"}، ويُطبع إيصال.
                  </>
                ) : (
                  <span className="muted">لن يُطبع إيصال الآن.</span>
                )}
              </p>
              {quote.group_full && <p className="note note--warn">المجموعة ممتلئة. اختر مجموعة أخرى.</p>}
            </>
          ) : (
            <p className="muted">اختر الطالب والمجموعة لعرض المبالغ.</p>
          )}
          <Button variant="primary" size="lg" block disabled={!allowed} busy={flow.pending && !flow.dialog.open} onClick={confirm}>
            {pays_today ? "تأكيد التسجيل وطباعة الإيصال" : "تأكيد التسجيل"}
          </Button>
        </aside>
      </div>
      <ApprovalDialog
        {...flow.dialog}
        action="الخصم"
        reasonExample="مثال: خصم الإخوة، الأخ مسجّل في ICDL"
        summary={
          quote && discount ? (
            <>
              خصم على تسجيل <b>{record?.student.full_name}</b> في {group?.course_name}:{" "}
              <b>{format_money(-(discount_line?.amount ?? 0))} د.ل</b>
            </>
          ) : undefined
        }
      />
    </div>
  );
}

function SumRow({ label, amount, negative }: { label: string; amount: string; negative: boolean }) {
  return (
    <>
      <dt>{label}</dt>
      <dd className={negative ? "zv-sum__neg" : undefined}>
        <span className="ltr">{amount}</span>
      </dd>
    </>
  );
}

function GroupButton({ group, chosen, onChoose }: { group: GroupDetail; chosen: boolean; onChoose: () => void }) {
  const full = group.enrolled >= group.capacity;
  // The group's hours follow the page-wide format.
  useTimeFormat();
  const schedule = schedule_parts(group);
  return (
    <button type="button" role="radio" aria-checked={chosen} className="grp" data-full={full ? "" : undefined} onClick={onChoose}>
      <span className="grp__check">{chosen && <Check aria-hidden="true" />}</span>
      <span className="grp__main">
        <b>{group.name}</b>
        <small>
          {schedule && (
            <>
              {schedule.days} · <span className="grp__hours">{schedule.hours}</span> ·{" "}
            </>
          )}
          {group.instructor_name}
        </small>
      </span>
      <span className="grp__seats">{full ? "ممتلئة" : `متبقٍ ${count_seats(group.capacity - group.enrolled)}`}</span>
      <span className="grp__price">
        <span className="amount">{format_money(group.price)}</span>
        <small>{group.pricing_type === "monthly" ? "شهرياً" : "للدورة"}</small>
      </span>
    </button>
  );
}
