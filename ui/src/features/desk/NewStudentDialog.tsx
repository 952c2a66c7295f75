// Registers a student from a full name and a phone number, with optional further details, and warns
// about possible duplicates (same phone, same full name) before the student is saved; a warning
// never blocks saving.
import { useId, useRef, useState, type FormEvent } from "react";
import { AlertTriangle, ChevronDown } from "lucide-react";
import { Button, Dialog, enter_runs, Field, SegmentedControl, TextInput, useToast } from "../../components";
import { useBackend } from "../../lib/backend";
import { DateField } from "../../components/DateField";
import { center_today, format_phone, parse_phone } from "../../lib/format";
import { check_student_input } from "../../lib/student_schema";
import type { DuplicateWarning, Student, StudentIn } from "../../lib/types";
import { useWrite } from "../../lib/write";

export interface NewStudentDialogProps {
  open: boolean;
  onClose: () => void;
  onCreated: (student: Student) => void;
}

export const BAD_PHONE = "رقم غير صحيح. اكتب رقماً ليبياً مثل 0912345678.";
export const BAD_GUARDIAN_PHONE = "رقم ولي الأمر غير صحيح.";

const STUDENT_FIELDS = ["full_name", "phone", "gender", "guardian_name", "guardian_phone", "birth_date", "phone2", "notes"] as const;

/** The form's own checks before anything is sent: field key to message. */
export function new_student_errors(form: StudentIn): Record<string, string> {
  const errors = check_student_input(form);
  if (form.phone !== "" && parse_phone(form.phone) === null) errors.phone = BAD_PHONE;
  if (form.guardian_phone && parse_phone(form.guardian_phone) === null) errors.guardian_phone = BAD_GUARDIAN_PHONE;
  return errors;
}

/** Whether leaving the name or phone field asks for duplicates. */
export function worth_checking(form: StudentIn): boolean {
  return form.full_name.trim().length >= 3 || parse_phone(form.phone) !== null;
}

export function NewStudentDialog({ open, onClose, onCreated }: NewStudentDialogProps) {
  const backend = useBackend();
  const toast = useToast();
  const ids = useId();
  const [form, set_form] = useState<StudentIn>({ full_name: "", phone: "" });
  const [warnings, set_warnings] = useState<DuplicateWarning[]>([]);
  const [details, set_details] = useState(false);
  // What is wrong with a typed birth date: nothing is saved until it is mended or emptied.
  const [birth_problem, set_birth_problem] = useState<string | null>(null);
  const [was_open, set_was_open] = useState(false);
  // Only the dialog's current opening may take a duplicate answer.
  const opening = useRef(0);

  const save = useWrite({
    write: "student_create",
    send: (b, input: StudentIn) => b.createStudent(input),
    fields: STUDENT_FIELDS,
    on_success: ({ student }) => {
      toast(`تم تسجيل ${student.full_name} برقم ${student.student_no}.`);
      onCreated(student);
    },
  });

  if (open !== was_open) {
    set_was_open(open);
    if (open) {
      set_form({ full_name: "", phone: "" });
      set_warnings([]);
      set_details(false);
      set_birth_problem(null);
      save.clear();
    }
  }

  const edit = (key: keyof StudentIn, value: string) => {
    set_form((current) => ({ ...current, [key]: value }));
    save.clear_field(key);
  };

  const check_duplicates = () => {
    if (!worth_checking(form)) return;
    const ticket = opening.current;
    backend.checkDuplicates({ full_name: form.full_name, phone: form.phone }).then(
      (found) => {
        if (ticket === opening.current) set_warnings(found);
      },
      () => undefined,
    );
  };

  const submit = (event?: FormEvent) => {
    event?.preventDefault();
    if (save.pending) return;
    const errors = new_student_errors(form);
    if (birth_problem) errors.birth_date = birth_problem;
    if (Object.keys(errors).length > 0) {
      save.set_field_errors(errors);
      return;
    }
    save.submit(form);
  };

  const close = () => {
    opening.current += 1;
    onClose();
  };

  const phone_shown = parse_phone(form.phone);
  const id = (name: string) => `${ids}-${name}`;
  const err = save.field_errors;
  return (
    <Dialog
      open={open}
      onClose={close}
      title="طالب جديد"
      description="الاسم ورقم الهاتف يكفيان للبدء. يمكنك إكمال البقية لاحقاً."
      footer={
        <>
          <Button variant="primary" busy={save.pending} onClick={() => submit()}>حفظ الطالب</Button>
          <Button variant="ghost" onClick={close}>إلغاء</Button>
        </>
      }
    >
      <form className="form-grid" onSubmit={submit} onKeyDown={enter_runs(() => submit())} autoComplete="off" noValidate>
        <Field label="الاسم الكامل" htmlFor={id("name")} error={err.full_name} className="span-2">
          <TextInput
            id={id("name")}
            autoFocus
            placeholder="مثال: محمد علي الترهوني"
            value={form.full_name}
            aria-invalid={err.full_name ? "true" : undefined}
            onChange={(event) => edit("full_name", event.target.value)}
            onBlur={check_duplicates}
          />
        </Field>
        <Field
          label="رقم الهاتف"
          htmlFor={id("phone")}
          error={err.phone}
          hint={phone_shown ? <span className="num ltr">{format_phone(phone_shown)}</span> : "يُستخدم للتواصل وللبحث عن الطالب"}
        >
          <TextInput
            id={id("phone")}
            ltr
            type="tel"
            inputMode="tel"
            placeholder="09X XXX XXXX"
            value={form.phone}
            aria-invalid={err.phone ? "true" : undefined}
            onChange={(event) => edit("phone", event.target.value)}
            onBlur={check_duplicates}
          />
        </Field>
        <Field label="الجنس" optional>
          <SegmentedControl<"male" | "female">
            label="الجنس"
            value={(form.gender ?? "") as "male" | "female"}
            onChange={(gender) => edit("gender", gender)}
            options={[
              { value: "male", label: "ذكر" },
              { value: "female", label: "أنثى" },
            ]}
          />
        </Field>
        {warnings.length > 0 && (
          <div className="dupwarn span-2" role="status">
            <AlertTriangle aria-hidden="true" />
            <div>
              <b>قد يكون هذا الطالب مسجّلاً من قبل</b>
              {warnings.map((warning) => (
                <span key={warning.student.id}>
                  {warning.student.full_name} · رقم <span className="num">{warning.student.student_no}</span> ·{" "}
                  <span className="num ltr">{format_phone(warning.student.phone)}</span>
                  {warning.reason === "same_phone" ? " (نفس رقم الهاتف)" : " (نفس الاسم)"}
                </span>
              ))}
              <small>يمكنك المتابعة إن كان طالباً مختلفاً، مثل أخوين يستخدمان رقم ولي الأمر نفسه.</small>
            </div>
          </div>
        )}
        <button
          type="button"
          className="disclose span-2"
          aria-expanded={details}
          onClick={() => {
            // Hiding the details drops a half-typed birth date with its field.
            if (details) set_birth_problem(null);
            set_details(!details);
          }}
        >
          <ChevronDown aria-hidden="true" />
          معلومات إضافية (ولي الأمر، تاريخ الميلاد، ملاحظات)
        </button>
        {details && (
          <>
            <Field label="اسم ولي الأمر" optional htmlFor={id("guardian")} error={err.guardian_name}>
              <TextInput id={id("guardian")} value={form.guardian_name ?? ""} onChange={(event) => edit("guardian_name", event.target.value)} />
            </Field>
            <Field label="هاتف ولي الأمر" optional htmlFor={id("guardian-phone")} error={err.guardian_phone}>
              <TextInput
                id={id("guardian-phone")}
                ltr
                type="tel"
                inputMode="tel"
                value={form.guardian_phone ?? ""}
                aria-invalid={err.guardian_phone ? "true" : undefined}
                onChange={(event) => edit("guardian_phone", event.target.value)}
              />
            </Field>
            <DateField
              label="تاريخ الميلاد"
              optional
              id={id("birth")}
              max={center_today()}
              value={form.birth_date || null}
              error={err.birth_date}
              onChange={(value, problem) => {
                set_birth_problem(problem);
                edit("birth_date", value ?? "");
              }}
            />
            <Field label="هاتف آخر" optional htmlFor={id("phone2")} error={err.phone2}>
              <TextInput id={id("phone2")} ltr type="tel" inputMode="tel" value={form.phone2 ?? ""} onChange={(event) => edit("phone2", event.target.value)} />
            </Field>
            <Field label="ملاحظات" optional htmlFor={id("notes")} error={err.notes} className="span-2">
              <textarea id={id("notes")} className="zv-input" value={form.notes ?? ""} onChange={(event) => edit("notes", event.target.value)} />
            </Field>
          </>
        )}
        <button type="submit" hidden aria-hidden="true" tabIndex={-1} />
      </form>
    </Dialog>
  );
}
