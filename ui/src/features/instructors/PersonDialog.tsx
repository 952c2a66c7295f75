// Adding a person the centre pays (an instructor paid for their groups, a salary, or both; a staff
// member paid a salary) and editing one: name, phone, job or specialties, the salary switch with its
// amount and start, the default pay rule of an instructor, and the status.
import { useId } from "react";
import { Button, Dialog, enter_runs, Field, MoneyField, PayRuleEditor, SegmentedControl, TextInput, useToast } from "../../components";
import { DateField } from "../../components/DateField";
import { useDialogForm } from "../../lib/dialog_form";
import { format_phone, normalize_phone_input, today_local } from "../../lib/format";
import { check_pay_rule, default_pay_rule_for_kind } from "../../lib/pay_rules";
import type { Instructor, InstructorIn, PayRule, SalaryIn } from "../../lib/types";
import { useSaveMutation } from "../../lib/write";

export type PersonKind = "instructor" | "staff";
type Status = "active" | "archived";

export interface PersonForm {
  id?: string;
  kind: PersonKind;
  full_name: string;
  phone: string;
  job_title: string;
  specialties: string;
  /** Null only for a record whose pay the user may not see: the save then leaves pay alone. */
  default_pay_rule: PayRule | null;
  salary: SalaryIn | null;
  status?: Status;
  salary_on: boolean;
}

/** The form of a record (its stored phone shown in the local form) or of a new person of a kind. */
export function person_form(record: Instructor | null, kind: PersonKind): PersonForm {
  if (!record) {
    return {
      kind,
      full_name: "",
      phone: "",
      job_title: "",
      specialties: "",
      default_pay_rule: default_pay_rule_for_kind("percent_collected"),
      salary: kind === "staff" ? { amount: 0, start_date: today_local() } : null,
      salary_on: kind === "staff",
    };
  }
  return {
    id: record.id,
    kind: record.kind ?? "instructor",
    full_name: record.full_name,
    phone: record.phone.replace(/^\+218/, "0"),
    job_title: record.job_title ?? "",
    specialties: record.specialties ?? "",
    default_pay_rule: record.default_pay_rule,
    salary: record.salary,
    status: record.status,
    salary_on: record.salary !== null,
  };
}

const salary_in_use = (form: PersonForm): SalaryIn => form.salary ?? { amount: 0, start_date: today_local() };

const is_zero_percent = (rule: PayRule) => (rule.kind === "percent_collected" || rule.kind === "percent_billed") && rule.percent_bp === 0;

/** The dialog's own checks, all at once. */
export function check_person(form: PersonForm): Record<string, string> {
  const errors: Record<string, string> = {};
  if (form.full_name.trim().length < 3) errors.full_name = "اكتب الاسم الكامل.";
  if (normalize_phone_input(form.phone) === null) errors.phone = "اكتب رقماً ليبياً صحيحاً مثل 0912345678.";
  if (form.kind === "staff" && form.job_title.trim() === "") errors.job_title = "اكتب الوظيفة، مثل «موظفة استقبال».";
  const rule = form.default_pay_rule;
  if (form.kind === "instructor" && rule && !(form.salary_on && is_zero_percent(rule))) {
    const message = check_pay_rule(rule);
    if (message) errors.rule = message;
  }
  if (form.salary_on && !(salary_in_use(form).amount > 0)) errors.salary = "اكتب قيمة الراتب.";
  return errors;
}

/** What `instructor_save` gets: the phone as typed, texts trimmed (empty ones left out). */
export function person_input(form: PersonForm): InstructorIn {
  const input: InstructorIn = { kind: form.kind, full_name: form.full_name.trim(), phone: form.phone };
  const job_title = form.job_title.trim();
  const specialties = form.specialties.trim();
  if (job_title) input.job_title = job_title;
  if (specialties) input.specialties = specialties;
  // A record read without its pay (the user may not see it) keeps the stored pay untouched.
  if (form.default_pay_rule) {
    input.default_pay_rule = form.default_pay_rule;
    input.salary = form.salary_on ? salary_in_use(form) : null;
  }
  if (form.id !== undefined) {
    input.id = form.id;
    input.status = form.status ?? "active";
  }
  return input;
}

/** The native side names the pay rule `default_pay_rule`, or `kind` when the kind is refused: both stand under the rule. */
const RULE_FIELDS = ["rule", "default_pay_rule", "kind"];

export interface PersonDialogProps {
  open: boolean;
  instructor: Instructor | null;
  kind?: PersonKind;
  onClose: () => void;
}

export function PersonDialog({ open, instructor, kind = "instructor", onClose }: PersonDialogProps) {
  const toast = useToast();
  const ids = useId();
  const save = useSaveMutation({
    write: "instructor_save",
    send: (backend, input: InstructorIn) => backend.saveInstructor(input),
    fields: ["full_name", "phone", "job_title", "salary", "status", ...RULE_FIELDS],
    on_success: (saved) => {
      toast(`حُفظت بيانات ${saved.full_name}.`);
      onClose();
    },
  });
  const [form, set_form] = useDialogForm(open, instructor, (record) => person_form(record, kind), save.clear);
  const is_staff = form.kind === "staff";
  const shows_rule = !is_staff && form.default_pay_rule !== null;
  const edit = (change: Partial<PersonForm>) => set_form((current) => ({ ...current, ...change }));
  const submit = () => {
    const errors = check_person(form);
    save.set_field_errors(errors);
    if (Object.keys(errors).length === 0) save.submit(person_input(form));
  };
  const errors = save.field_errors;
  const rule_error = RULE_FIELDS.map((field) => errors[field]).find(Boolean);
  const phone = normalize_phone_input(form.phone);
  const salary = salary_in_use(form);
  const title = instructor ? `تعديل ${instructor.full_name}` : is_staff ? "موظف جديد" : "مدرّب جديد";

  return (
    <Dialog
      open={open}
      onClose={onClose}
      title={title}
      description={is_staff ? "الموظفون الإداريون والعمّال: يُحتسب راتبهم الشهري تلقائياً أول كل شهر." : "للمدرّب أجر عن المجموعات، أو راتب شهري، أو الاثنان معاً."}
      footer={
        <>
          <Button variant="primary" busy={save.pending} onClick={submit}>حفظ</Button>
          <Button variant="ghost" onClick={onClose}>إلغاء</Button>
        </>
      }
    >
      <form className="form-grid" onKeyDown={enter_runs(submit)} onSubmit={(event) => event.preventDefault()}>
        {!instructor && (
          <Field label="النوع" className="span-2">
            <SegmentedControl<PersonKind>
              label="النوع"
              options={[
                { value: "instructor", label: "مدرّب / أستاذ" },
                { value: "staff", label: "موظف (إداري أو غيره)" },
              ]}
              value={form.kind}
              // Staff are paid a salary: choosing staff turns the salary on.
              onChange={(next) => edit(next === "staff" ? { kind: next, salary_on: true } : { kind: next })}
            />
          </Field>
        )}
        <Field label="الاسم الكامل" htmlFor={`${ids}-name`} error={errors.full_name}>
          <TextInput id={`${ids}-name`} autoFocus value={form.full_name} onChange={(event) => edit({ full_name: event.target.value })} />
        </Field>
        <Field label="الهاتف" htmlFor={`${ids}-phone`} error={errors.phone} hint={phone ? <span className="ltr num">{format_phone(phone)}</span> : undefined}>
          <TextInput id={`${ids}-phone`} ltr type="tel" placeholder="09X XXX XXXX" value={form.phone} onChange={(event) => edit({ phone: event.target.value })} />
        </Field>
        {is_staff ? (
          <Field label="الوظيفة" htmlFor={`${ids}-job`} className="span-2" error={errors.job_title}>
            <TextInput
              id={`${ids}-job`}
              placeholder="مثال: موظفة استقبال، محاسب، عامل نظافة"
              value={form.job_title}
              onChange={(event) => edit({ job_title: event.target.value })}
            />
          </Field>
        ) : (
          <Field label="التخصص" optional htmlFor={`${ids}-spec`} className="span-2">
            <TextInput id={`${ids}-spec`} placeholder="مثال: لغة إنجليزية، محادثة" value={form.specialties} onChange={(event) => edit({ specialties: event.target.value })} />
          </Field>
        )}
        {form.default_pay_rule !== null && (
          <>
            <div className="payrule span-2">
              <label className="payrule__toggle">
                <input type="checkbox" checked={form.salary_on} disabled={is_staff} onChange={(event) => edit({ salary_on: event.target.checked })} />
                <span>
                  <b>راتب شهري</b>
                  <small>يُحتسب أول كل شهر، وأول شهر بحسب الأيام من تاريخ البداية. التعديل يسري من الشهر التالي.</small>
                </span>
              </label>
            </div>
            {form.salary_on && (
              <>
                <MoneyField
                  label="الراتب الشهري"
                  id={`${ids}-salary`}
                  value={salary.amount === 0 ? null : salary.amount}
                  error={errors.salary}
                  onChange={(amount) => edit({ salary: { ...salary, amount: amount ?? 0 } })}
                />
                {/* A day typed wrong goes as typed: the native side names it under the salary. */}
                <DateField
                  label="يبدأ من"
                  id={`${ids}-start`}
                  value={salary.start_date || null}
                  onChange={(day) => edit({ salary: { ...salary, start_date: day ?? "" } })}
                />
              </>
            )}
          </>
        )}
        {shows_rule && form.default_pay_rule && (
          <>
            <div className="payrule payrule--head span-2">
              <b>أجر المجموعات</b>
              <small>{form.salary_on ? "إن كان راتبه يغطي كل شيء فاختر نسبة 0%." : "الطريقة الافتراضية؛ يمكن تغييرها لكل مجموعة."}</small>
            </div>
            <PayRuleEditor idPrefix="in" value={form.default_pay_rule} error={rule_error} onChange={(rule) => edit({ default_pay_rule: rule })} />
          </>
        )}
        {!shows_rule && rule_error && <p className="zv-field__error span-2" role="alert">{rule_error}</p>}
        {instructor && (
          <Field
            label="الحالة"
            className="span-2"
            error={errors.status}
            hint={is_staff ? "المؤرشف يتوقف احتساب راتبه." : "المؤرشف لا يظهر عند فتح مجموعات جديدة، ويتوقف احتساب راتبه."}
          >
            <SegmentedControl<Status>
              label="الحالة"
              options={[
                { value: "active", label: "يعمل" },
                { value: "archived", label: "مؤرشف" },
              ]}
              value={form.status ?? "active"}
              onChange={(status) => edit({ status })}
            />
          </Field>
        )}
      </form>
    </Dialog>
  );
}
