// The enrolment form's third step, once a group is chosen: how the course is paid (in full or in
// monthly instalments; a monthly course bills itself), and the two sections that open on request, a
// discount (ready-made, a percentage or an amount, with its reason) and extra fees.
import { useState, type ReactNode } from "react";
import { ChevronDown } from "lucide-react";
import { Field, MoneyField, SegmentedControl, Select, TextInput } from "../../components";
import { DateField } from "../../components/DateField";
import { center_today, format_money } from "../../lib/format";
import { billing_day, percent_text, read_percent, reason_missing, type DiscountMode, type Plan } from "./enroll_input";
import type { EnrollForm } from "./enroll_form";
import { Step } from "./Step";

const COUNT_OPTIONS = [2, 3, 4, 5, 6].map((n) => ({ value: String(n), label: `${n} أقساط شهرية` }));

/**
 * Drawn while a group is chosen. The screen keeps it mounted throughout, so that the sections opened
 * stay open while the chosen group is briefly missing from a refreshed list.
 */
export function PlanStep({ form }: { form: EnrollForm }) {
  const { choices, choose, group, types, discount, set_problem } = form;
  const [discount_open, set_discount_open] = useState(false);
  const [fees_open, set_fees_open] = useState(false);
  if (!group) return null;

  const set_mode = (mode: DiscountMode) => {
    form.set_mode(mode);
    set_discount_open(mode !== "none");
  };

  return (
    <Step n={3} title="طريقة الدفع">
      {group.pricing_type === "monthly" ? (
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
      <More
        open={discount_open}
        onToggle={() => set_discount_open((open) => !open)}
        summary={<>خصم {choices.mode !== "none" && discount && <span className="badge-inline">مُطبّق</span>}</>}
      >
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
      </More>
      <More
        open={fees_open}
        onToggle={() => set_fees_open((open) => !open)}
        summary={<>رسوم إضافية {choices.fee_ids.length > 0 && <span className="badge-inline num">{choices.fee_ids.length}</span>}</>}
      >
        <div className="fees">
          {form.fee_items.map((fee) => (
            <label key={fee.id} className="fee">
              <input type="checkbox" checked={choices.fee_ids.includes(fee.id)} onChange={() => form.toggle_fee(fee.id)} />
              <span>{fee.name}</span>
              <span className="amount">{format_money(fee.default_price)}</span>
            </label>
          ))}
        </div>
      </More>
    </Step>
  );
}

/** A section that opens on request: its summary line opens and closes it. */
function More({ open, onToggle, summary, children }: { open: boolean; onToggle: () => void; summary: ReactNode; children: ReactNode }) {
  return (
    <details className="more" open={open}>
      <summary
        onClick={(event) => {
          event.preventDefault();
          onToggle();
        }}
      >
        <ChevronDown aria-hidden="true" />
        {summary}
      </summary>
      {children}
    </details>
  );
}
