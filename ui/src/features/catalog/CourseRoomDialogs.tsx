// Creating and editing a course (the subject, its pricing method and default price, an optional
// category and number of sessions) and a room (its name and seats). Neither can be deleted: a
// course or room is retired by archiving it.
import { useId } from "react";
import { Button, Dialog, Field, MoneyField, SegmentedControl, TextInput, enter_runs, useToast } from "../../components";
import type { Course, CourseIn, PricingType, Room, RoomIn } from "../../lib/types";
import { useDialogForm, useFieldProblems } from "../../lib/dialog_form";
import { useSaveMutation } from "../../lib/write";
import { typed_count } from "./group_form";

type Status = "active" | "archived";

function DialogFoot({ busy, on_save, on_close }: { busy: boolean; on_save: () => void; on_close: () => void }) {
  return (
    <>
      <Button variant="primary" busy={busy} onClick={on_save}>حفظ</Button>
      <Button variant="ghost" onClick={on_close}>إلغاء</Button>
    </>
  );
}

// --- course

interface CourseForm {
  id?: string;
  name: string;
  category: string;
  pricing_type: PricingType;
  default_price: number;
  default_sessions: number | null;
  status?: Status;
}

function course_form(course: Course | null): CourseForm {
  if (!course) return { name: "", category: "", pricing_type: "fixed", default_price: 0, default_sessions: null };
  return {
    id: course.id,
    name: course.name,
    category: course.category ?? "",
    pricing_type: course.pricing_type,
    default_price: course.default_price,
    default_sessions: course.default_sessions,
    status: course.status ?? "active",
  };
}

/** What a save sends: the category trimmed or left out; an edit also sends its id, status and sessions (null for none). */
export function course_input(form: CourseForm): CourseIn {
  const input: CourseIn = { name: form.name, pricing_type: form.pricing_type, default_price: form.default_price };
  const category = form.category.trim();
  if (category) input.category = category;
  if (form.id) {
    input.id = form.id;
    input.status = form.status ?? "active";
    input.default_sessions = form.default_sessions;
  } else if (form.default_sessions !== null) {
    input.default_sessions = form.default_sessions;
  }
  return input;
}

export function CourseDialog({ open, course, onClose }: { open: boolean; course: Course | null; onClose: () => void }) {
  const toast = useToast();
  const ids = useId();
  const save = useSaveMutation({
    write: "course_save",
    send: (backend, input: CourseIn) => backend.saveCourse(input),
    fields: ["name", "default_price"],
    on_success: (saved) => {
      toast(`حُفظت الدورة «${saved.name}».`);
      onClose();
    },
  });
  const problems = useFieldProblems();
  const [form, set_form] = useDialogForm(open, course, course_form, () => {
    save.clear();
    problems.clear();
  });
  const edit = (change: Partial<CourseForm>) => set_form((current) => ({ ...current, ...change }));
  const submit = () => {
    if (form.name.trim().length < 2) save.set_field_errors({ name: "اكتب اسم الدورة." });
    // A price typed wrong says so under the field; it is not saved as 0.
    else if (!problems.any) save.submit(course_input(form));
  };
  const errors = save.field_errors;

  return (
    <Dialog
      open={open}
      onClose={onClose}
      title={course ? "تعديل الدورة" : "دورة جديدة"}
      description="الدورة هي المادة وسعرها الافتراضي. المواعيد والقاعة والمدرّب تُحدد في كل مجموعة."
      footer={<DialogFoot busy={save.pending} on_save={submit} on_close={onClose} />}
    >
      <form className="form-grid" onKeyDown={enter_runs(submit)} onSubmit={(event) => event.preventDefault()} autoComplete="off">
        <Field label="اسم الدورة" htmlFor={`${ids}-name`} error={errors.name} className="span-2">
          <TextInput
            id={`${ids}-name`}
            autoFocus
            placeholder="مثال: لغة إنجليزية — المستوى الأول"
            value={form.name}
            onChange={(event) => {
              edit({ name: event.target.value });
              save.set_field_errors({});
            }}
          />
        </Field>
        <Field label="التصنيف" optional htmlFor={`${ids}-category`}>
          <TextInput id={`${ids}-category`} placeholder="مثال: لغات" value={form.category} onChange={(event) => edit({ category: event.target.value })} />
        </Field>
        <Field label="عدد الحصص" optional htmlFor={`${ids}-sessions`}>
          <TextInput
            id={`${ids}-sessions`}
            inputMode="numeric"
            className="num"
            value={form.default_sessions ?? ""}
            onChange={(event) => edit({ default_sessions: typed_count(event.target.value) || null })}
          />
        </Field>
        <Field label="طريقة التسعير" className="span-2">
          <SegmentedControl<PricingType>
            label="طريقة التسعير"
            value={form.pricing_type}
            onChange={(pricing_type) => edit({ pricing_type })}
            options={[
              { value: "fixed", label: "سعر ثابت للدورة" },
              { value: "monthly", label: "اشتراك شهري" },
            ]}
          />
        </Field>
        <MoneyField
          label={form.pricing_type === "monthly" ? "السعر الشهري" : "سعر الدورة"}
          id={`${ids}-price`}
          allowZero
          error={errors.default_price}
          value={form.default_price === 0 ? null : form.default_price}
          onChange={(price, problem) => {
            problems.note("default_price", problem);
            edit({ default_price: price ?? 0 });
          }}
        />
        {course && (
          <Field label="الحالة">
            <SegmentedControl<Status>
              label="الحالة"
              value={form.status ?? "active"}
              onChange={(status) => edit({ status })}
              options={[
                { value: "active", label: "متاحة" },
                { value: "archived", label: "مؤرشفة" },
              ]}
            />
          </Field>
        )}
      </form>
    </Dialog>
  );
}

// --- room

function room_form(room: Room | null): RoomIn {
  return room ? { id: room.id, name: room.name, capacity: room.capacity, status: room.status ?? "active" } : { name: "", capacity: 20 };
}

export function RoomDialog({ open, room, onClose }: { open: boolean; room: Room | null; onClose: () => void }) {
  const toast = useToast();
  const ids = useId();
  const save = useSaveMutation({
    write: "room_save",
    send: (backend, input: RoomIn) => backend.saveRoom(input),
    fields: ["name", "capacity", "status"],
    on_success: (saved) => {
      toast(`حُفظت «${saved.name}».`);
      onClose();
    },
  });
  const [form, set_form] = useDialogForm(open, room, room_form, save.clear);
  const edit = (change: Partial<RoomIn>) => set_form((current) => ({ ...current, ...change }));
  const submit = () => {
    if (form.name.trim() === "") save.set_field_errors({ name: "اكتب اسم القاعة." });
    else if (!(form.capacity > 0)) save.set_field_errors({ capacity: "اكتب عدد المقاعد." });
    else save.submit(form);
  };
  const errors = save.field_errors;

  return (
    <Dialog open={open} onClose={onClose} title={room ? "تعديل القاعة" : "قاعة جديدة"} footer={<DialogFoot busy={save.pending} on_save={submit} on_close={onClose} />}>
      <form className="form-grid" onKeyDown={enter_runs(submit)} onSubmit={(event) => event.preventDefault()} autoComplete="off">
        <Field label="اسم القاعة" htmlFor={`${ids}-name`} error={errors.name}>
          <TextInput
            id={`${ids}-name`}
            autoFocus
            placeholder="مثال: القاعة 3"
            value={form.name}
            onChange={(event) => {
              edit({ name: event.target.value });
              save.set_field_errors({});
            }}
          />
        </Field>
        <Field label="عدد المقاعد" htmlFor={`${ids}-seats`} error={errors.capacity}>
          <TextInput
            id={`${ids}-seats`}
            inputMode="numeric"
            className="num"
            value={form.capacity === 0 ? "" : String(form.capacity)}
            onChange={(event) => edit({ capacity: typed_count(event.target.value) })}
          />
        </Field>
        {room && (
          <Field label="الحالة" className="span-2" error={errors.status} hint="القاعة المؤرشفة لا تظهر عند فتح مجموعات جديدة.">
            <SegmentedControl<Status>
              label="الحالة"
              value={form.status ?? "active"}
              onChange={(status) => edit({ status })}
              options={[
                { value: "active", label: "مستخدمة" },
                { value: "archived", label: "مؤرشفة" },
              ]}
            />
          </Field>
        )}
      </form>
    </Dialog>
  );
}
