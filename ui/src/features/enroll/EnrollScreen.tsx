// The enrolment screen: four steps on the right (the student; the course and group; how the course
// is paid, with an optional discount and extra fees; what is paid today) and a summary on the left
// quoted natively after every change. Confirming sends the same input to the commit, through a
// manager's approval when the native side asks for one.
import { useState, type ReactNode } from "react";
import { useNavigate, useSearch } from "@tanstack/react-router";
import { keepPreviousData, useQuery } from "@tanstack/react-query";
import { Check, ChevronDown, UserPlus, X } from "lucide-react";
import { ApprovalDialog, Button, Field, Frieze, MoneyField, SegmentedControl, Select, TextInput, useToast } from "../../components";
import { DateField } from "../../components/DateField";
import { PaymentMethodField } from "../../components/PaymentMethodField";
import { StudentSearch } from "../../components/StudentSearch";
import { useActions } from "../../lib/actions";
import { useApprovalFlow } from "../../lib/approval";
import { useBackend } from "../../lib/backend";
import { is_ui_error } from "../../lib/bridge";
import { error_text } from "../../lib/errors";
import { center_today, count_seats, format_money, format_phone, format_short_date } from "../../lib/format";
import { query_keys } from "../../lib/query";
import type { ApprovalIn, EnrollCommitResult, EnrollIn, FirstPaymentIn, GroupDetail, PaymentMethod } from "../../lib/types";
import { useWrite } from "../../lib/write";
import {
  billing_day, can_confirm, discount_record, enroll_input, entry_problem, percent_text, read_percent, reason_missing, schedule_summary,
  type DiscountMode, type EnrollChoices, type Plan,
} from "./enroll_input";

const COUNT_OPTIONS = [2, 3, 4, 5, 6].map((n) => ({ value: String(n), label: `${n} أقساط شهرية` }));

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
  const backend = useBackend();
  const actions = useActions();
  const toast = useToast();
  const navigate = useNavigate();
  const search: { student?: string } = useSearch({ strict: false });
  const [choices, set_choices] = useState<EnrollChoices>(() => ({
    student_id: search.student,
    plan: "full",
    count: 3,
    first_due: center_today(),
    mode: "none",
    type_id: "",
    value: null,
    reason: "",
    fee_ids: [],
  }));
  const choose = (change: Partial<EnrollChoices>) => set_choices((current) => ({ ...current, ...change }));
  // The student follows the search parameter whenever it changes (a new student saved meanwhile).
  const [param, set_param] = useState(search.student);
  if (search.student !== param) {
    set_param(search.student);
    choose({ student_id: search.student });
  }
  const [pay_now, set_pay_now] = useState<number | null>(null);
  const [pay_touched, set_pay_touched] = useState(false);
  const [method, set_method] = useState<PaymentMethod>("cash");
  const [reference, set_reference] = useState("");
  const [discount_open, set_discount_open] = useState(false);
  // What is wrong with a typed amount or date; confirming waits until each is mended.
  const [problems, set_problems] = useState<Record<string, string | null>>({});
  const set_problem = (field: "first_due" | "discount" | "pay_now", problem: string | null) =>
    set_problems((current) => (current[field] === problem ? current : { ...current, [field]: problem }));
  const [fees_open, set_fees_open] = useState(false);

  const student = useQuery({
    queryKey: query_keys.student(choices.student_id ?? ""),
    queryFn: () => backend.getStudent(choices.student_id!),
    enabled: Boolean(choices.student_id),
  });
  const groups = useQuery({ queryKey: query_keys.groups("open"), queryFn: () => backend.listGroups({ status: "open" }) });
  const fee_items = useQuery({ queryKey: query_keys.fee_items(), queryFn: () => backend.listFeeItems() });
  const discount_types = useQuery({ queryKey: query_keys.discount_types(), queryFn: () => backend.listDiscountTypes() });
  const types = discount_types.data ?? [];
  const group = groups.data?.find((g) => g.id === choices.group_id);
  const input = enroll_input(choices, group, types);
  const preview = useQuery({
    queryKey: query_keys.enroll_preview(input ?? ({} as EnrollIn)),
    queryFn: () => backend.enrollPreview(input!),
    enabled: input !== null,
    placeholderData: keepPreviousData,
  });
  const quote = input ? preview.data : undefined;
  const record = choices.student_id && student.data?.student.id === choices.student_id ? student.data : undefined;

  // Until the pay-now field is first changed, it follows the quote's first instalment.
  const first_amount = quote?.installments[0]?.amount;
  const paying = pay_touched ? pay_now : first_amount ? first_amount : null;
  const pays_today = paying !== null && paying > 0;
  const discount = discount_record(choices, types);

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
    entry_problem: entry_problem(problems, choices, group),
  });
  const confirm = () => {
    if (!allowed || !input) return;
    const sent: EnrollIn = { ...input };
    if (pays_today) {
      const payment: FirstPaymentIn = { amount: paying, method };
      if (method === "transfer") payment.transfer_ref = reference;
      sent.first_payment = payment;
    }
    flow.start((approval) => commit.run({ input: sent, approval }));
  };

  const set_mode = (mode: DiscountMode) => {
    set_problem("discount", null);
    choose({ mode, value: null });
    set_discount_open(mode !== "none");
  };
  const toggle_fee = (id: string) =>
    set_choices((current) => ({
      ...current,
      fee_ids: current.fee_ids.includes(id) ? current.fee_ids.filter((fee) => fee !== id) : [...current.fee_ids, id],
    }));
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
              {by_course(groups.data ?? []).map(([course, list]) => (
                <div key={course} className="groups__course">
                  <h3>{course}</h3>
                  {list.map((g) => (
                    <GroupButton key={g.id} group={g} chosen={g.id === choices.group_id} onChoose={() => choose({ group_id: g.id })} />
                  ))}
                </div>
              ))}
            </div>
          </Step>
          {group && (
            <Step n={3} title="طريقة الدفع">
              {monthly ? (
                <p className="note">
                  دورة شهرية: تُستحق <b>{format_money(group.price)} د.ل</b> تلقائياً كل شهر في يوم <b>{billing_day(choices.first_due)}</b> ما دام
                  الطالب مستمراً. يمكن تجميد الاشتراك أو إيقافه لاحقاً من ملف الطالب.
                </p>
              ) : (
                <div className="step__body">
                  <SegmentedControl<Plan>
                    label="طريقة الدفع"
                    value={choices.plan}
                    onChange={(plan) => choose({ plan })}
                    options={[
                      { value: "full", label: "دفعة كاملة" },
                      { value: "equal_installments", label: "أقساط" },
                    ]}
                  />
                  {choices.plan === "equal_installments" && (
                    <div className="row2">
                      <Field label="عدد الأقساط" htmlFor="en-n">
                        <Select id="en-n" options={COUNT_OPTIONS} value={String(choices.count)} onChange={(e) => choose({ count: Number(e.target.value) })} />
                      </Field>
                      <DateField
                        label="تاريخ القسط الأول"
                        id="en-d"
                        value={choices.first_due}
                        onChange={(value, problem) => {
                          set_problem("first_due", problem);
                          // An emptied date falls back to today.
                          if (value !== null || problem === null) choose({ first_due: value ?? center_today() });
                        }}
                      />
                    </div>
                  )}
                </div>
              )}
              <details className="more" open={discount_open}>
                <summary
                  onClick={(event) => {
                    event.preventDefault();
                    set_discount_open((open) => !open);
                  }}
                >
                  <ChevronDown aria-hidden="true" />
                  خصم {choices.mode !== "none" && discount && <span className="badge-inline">مُطبّق</span>}
                </summary>
                <div className="step__body">
                  <SegmentedControl<DiscountMode>
                    label="نوع الخصم"
                    value={choices.mode}
                    onChange={set_mode}
                    options={[
                      { value: "none", label: "بدون" },
                      { value: "type", label: "خصم جاهز" },
                      { value: "percent", label: "نسبة %" },
                      { value: "fixed", label: "مبلغ" },
                    ]}
                  />
                  {choices.mode === "type" && (
                    <Field label="الخصم" htmlFor="en-dt">
                      <Select
                        id="en-dt"
                        value={choices.type_id}
                        onChange={(e) => choose({ type_id: e.target.value })}
                        options={[
                          { value: "", label: "اختر…" },
                          ...types.map((t) => ({
                            value: t.id,
                            label: `${t.name} — ${t.kind === "percent" ? `${t.value / 100}%` : `${format_money(t.value)} د.ل`}`,
                          })),
                        ]}
                      />
                    </Field>
                  )}
                  {(choices.mode === "percent" || choices.mode === "fixed") && (
                    <div className="row2">
                      {choices.mode === "fixed" ? (
                        <MoneyField
                          label="المبلغ"
                          id="en-dv"
                          value={choices.value}
                          onChange={(value, problem) => {
                            set_problem("discount", problem);
                            choose({ value });
                          }}
                        />
                      ) : (
                        <Field label="النسبة" htmlFor="en-dv">
                          <TextInput
                            id="en-dv"
                            ltr
                            inputMode="decimal"
                            placeholder="10"
                            value={percent_text(choices.value)}
                            onChange={(e) => choose({ value: read_percent(e.target.value) })}
                          />
                        </Field>
                      )}
                      <Field
                        label="السبب"
                        htmlFor="en-dr"
                        error={reason_missing(choices.mode, choices.value, choices.reason) ? "اكتب سبب الخصم." : undefined}
                      >
                        <TextInput id="en-dr" placeholder="مثال: طالب متفوق" value={choices.reason} onChange={(e) => choose({ reason: e.target.value })} />
                      </Field>
                    </div>
                  )}
                  {discount && <p className="note note--warn">كل خصم يحتاج موافقة المدير عند الحفظ.</p>}
                </div>
              </details>
              <details className="more" open={fees_open}>
                <summary
                  onClick={(event) => {
                    event.preventDefault();
                    set_fees_open((open) => !open);
                  }}
                >
                  <ChevronDown aria-hidden="true" />
                  رسوم إضافية {choices.fee_ids.length > 0 && <span className="badge-inline num">{choices.fee_ids.length}</span>}
                </summary>
                <div className="fees">
                  {(fee_items.data ?? []).map((fee) => (
                    <label key={fee.id} className="fee">
                      <input type="checkbox" checked={choices.fee_ids.includes(fee.id)} onChange={() => toggle_fee(fee.id)} />
                      <span>{fee.name}</span>
                      <span className="amount">{format_money(fee.default_price)}</span>
                    </label>
                  ))}
                </div>
              </details>
            </Step>
          )}
          {group && (
            <Step n={4} title="الدفع الآن">
              <div className="row2">
                <MoneyField
                  label="المبلغ المدفوع اليوم"
                  id="en-pay"
                  hint="اتركه فارغاً إن لم يدفع الطالب الآن."
                  allowZero
                  value={paying}
                  onChange={(value, problem) => {
                    set_problem("pay_now", problem);
                    set_pay_now(value);
                    set_pay_touched(true);
                  }}
                />
                <PaymentMethodField value={method} onChange={set_method} transferLabel="تحويل" />
                {method === "transfer" && pays_today && (
                  <Field
                    label="رقم الحوالة أو مرجعها"
                    htmlFor="en-ref"
                    className="span-2"
                    error={reference.trim() === "" ? "مطلوب لتحويل مصرفي." : undefined}
                  >
                    <TextInput id="en-ref" ltr value={reference} onChange={(e) => set_reference(e.target.value)} />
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

function Step({ n, title, children }: { n: number; title: string; children: ReactNode }) {
  return (
    <section className="step" aria-label={title}>
      <h2 className="step__title">
        <span className="step__n num">{n}</span>
        {title}
      </h2>
      {children}
    </section>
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
  return (
    <button type="button" role="radio" aria-checked={chosen} className="grp" data-full={full ? "" : undefined} onClick={onChoose}>
      <span className="grp__check">{chosen && <Check aria-hidden="true" />}</span>
      <span className="grp__main">
        <b>{group.name}</b>
        <small>
          {schedule_summary(group)} · {group.instructor_name}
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
