// Opening or editing a class group: its course, name, instructor, seats, dates, pricing, an own
// pay rule and its weekly slots. While the slots are edited the native side is asked which of them
// clash (once per settled change); clashing rows are marked and the group cannot be saved.
import { useId, useRef, type RefObject } from "react";
import { useQuery } from "@tanstack/react-query";
import { Plus, Trash2, TriangleAlert } from "lucide-react";
import {
  Button, Dialog, Field, MoneyField, PayRuleEditor, SegmentedControl, Select, TextInput, TimeSelect, enter_runs, useToast,
} from "../../components";
import { DateField } from "../../components/DateField";
import { useBackend } from "../../lib/backend";
import { useDebounce } from "../../lib/debounce";
import { day_or_default, useDialogForm, useFieldProblems } from "../../lib/dialog_form";
import { today_local, weekday_names } from "../../lib/format";
import { check_pay_rule, default_pay_rule_for_kind, describe_pay_rule } from "../../lib/pay_rules";
import { NEVER_FRESH, query_keys } from "../../lib/query";
import { reads } from "../../lib/reads";
import type { GroupConflict, GroupDetail, GroupIn, PricingType, Room, SlotIn } from "../../lib/types";
import { useSaveMutation } from "../../lib/write";
import {
  conflict_key, course_choices, group_form_errors, group_form_of, group_save_input, instructor_choices, is_checkable, is_locked,
  new_group_form, new_slot, room_choices, slot_clashes, typed_count,
} from "./group_form";

/** How long the slots must stay unchanged before they are checked (a held arrow key in a select). */
export const CONFLICT_SETTLE_MS = 250;

const GROUP_FIELDS = ["course_id", "name", "instructor_id", "capacity", "start_date", "end_date", "pay_rule", "slots"] as const;

const make_form = (group: GroupDetail | null) => (group ? group_form_of(group) : new_group_form(today_local()));

export interface GroupDialogProps {
  open: boolean;
  /** The group to edit, or none to open a new one. */
  group: GroupDetail | null;
  onClose: () => void;
}

export function GroupDialog({ open, group, onClose }: GroupDialogProps) {
  const toast = useToast();
  const save = useSaveMutation({
    write: "group_save",
    send: (backend, input: GroupIn) => backend.saveGroup(input),
    fields: GROUP_FIELDS,
    on_success: (saved) => {
      toast(`حُفظت مجموعة «${saved.course_name} — ${saved.name}».`);
      onClose();
    },
  });
  const problems = useFieldProblems();
  const [form, set_form] = useDialogForm(open, group, make_form, () => {
    save.clear();
    problems.clear();
  });
  const conflicts = useConflicts(form, open);

  const clash_box = useRef<HTMLDivElement>(null);
  const show_clash = () => clash_box.current?.scrollIntoView({ block: "nearest", behavior: "smooth" });

  const submit = () => {
    const errors = group_form_errors(form, check_pay_rule);
    save.set_field_errors(errors);
    // A date or amount typed wrong says so under its field and keeps the group from being sent.
    if (Object.keys(errors).length === 0 && conflicts.length === 0 && !problems.any) save.submit(group_save_input(form));
  };

  return (
    <Dialog
      open={open}
      onClose={onClose}
      wide
      title={group ? `تعديل مجموعة «${group.name}»` : "فتح مجموعة"}
      description="المجموعة دفعة من دورة: مواعيدها الأسبوعية وقاعتها ومدرّبها وسعرها."
      footer={
        <>
          <Button variant="primary" busy={save.pending} disabled={conflicts.length > 0} onClick={submit}>
            حفظ المجموعة
          </Button>
          <Button variant="ghost" onClick={onClose}>إلغاء</Button>
          {/* The clash box may lie below the fold: the reason the save is held stands by its button. */}
          {conflicts.length > 0 && (
            <button type="button" className="held" onClick={show_clash}>
              <TriangleAlert aria-hidden="true" />
              لا يمكن الحفظ: تعارض في المواعيد
            </button>
          )}
        </>
      }
    >
      {open && (
        <GroupForm
          form={form}
          set_form={set_form}
          group={group}
          errors={save.field_errors}
          conflicts={conflicts}
          clash_box={clash_box}
          note_problem={problems.note}
          on_submit={submit}
        />
      )}
    </Dialog>
  );
}

/** The clashes of the form's slots as the native side last answered for exactly these slots. */
function useConflicts(form: GroupIn, open: boolean): GroupConflict[] {
  const backend = useBackend();
  const checkable = open && is_checkable(form);
  const key = conflict_key(form);
  const settled = useDebounce(key, CONFLICT_SETTLE_MS);
  const answer = useQuery({
    queryKey: query_keys.conflicts(settled),
    queryFn: () => backend.checkGroupConflicts(form),
    enabled: checkable && settled === key,
    staleTime: NEVER_FRESH,
  });
  // A clash shows only for the slots on screen: not while a change settles or its answer is pending.
  if (!checkable || settled !== key || answer.fetchStatus === "fetching" || !answer.isSuccess) return [];
  return answer.data;
}

interface GroupFormProps {
  form: GroupIn;
  set_form: (update: (form: GroupIn) => GroupIn) => void;
  group: GroupDetail | null;
  errors: Record<string, string>;
  conflicts: GroupConflict[];
  clash_box: RefObject<HTMLDivElement | null>;
  note_problem: (field: string, problem: string | null) => void;
  on_submit: () => void;
}

function GroupForm({ form, set_form, group, errors, conflicts, clash_box, note_problem, on_submit }: GroupFormProps) {
  const backend = useBackend();
  const ids = useId();
  const id = (part: string) => `${ids}-${part}`;
  const courses = useQuery(reads.courses(backend)).data ?? [];
  const rooms = useQuery(reads.rooms(backend)).data ?? [];
  const people = useQuery(reads.instructors(backend)).data ?? [];
  const locked = is_locked(group);
  const offered_courses = course_choices(courses, group);
  const offered_people = instructor_choices(people, group);
  const offered_rooms = room_choices(rooms);
  const edit = <K extends keyof GroupIn>(key: K, value: GroupIn[K]) => set_form((current) => ({ ...current, [key]: value }));
  const instructor = people.find((person) => person.id === form.instructor_id);
  const instructor_rule = instructor?.default_pay_rule ?? default_pay_rule_for_kind("percent_collected");

  const choose_course = (course_id: string) => {
    const course = courses.find((c) => c.id === course_id);
    set_form((current) => ({
      ...current,
      course_id,
      pricing_type: course ? course.pricing_type : current.pricing_type,
      price: course && !current.id ? course.default_price : current.price,
    }));
  };
  const edit_slot = (index: number, change: Partial<SlotIn>) =>
    set_form((current) => ({ ...current, slots: current.slots.map((slot, i) => (i === index ? { ...slot, ...change } : slot)) }));

  return (
    <form className="form-grid" onKeyDown={enter_runs(on_submit)} onSubmit={(event) => event.preventDefault()} autoComplete="off">
      <Field label="الدورة" htmlFor={id("course")} error={errors.course_id}>
        <Select
          id={id("course")}
          value={form.course_id}
          disabled={locked}
          onChange={(event) => choose_course(event.target.value)}
          options={[{ value: "", label: "اختر…" }, ...offered_courses.map((course) => ({ value: course.id, label: course.name }))]}
        />
      </Field>
      <Field label="اسم المجموعة" htmlFor={id("name")} error={errors.name}>
        <TextInput id={id("name")} placeholder="مثال: مسائي — الدفعة 3" value={form.name} onChange={(event) => edit("name", event.target.value)} />
      </Field>
      <Field label="المدرّب" htmlFor={id("instructor")} error={errors.instructor_id}>
        <Select
          id={id("instructor")}
          value={form.instructor_id}
          onChange={(event) => edit("instructor_id", event.target.value)}
          options={[{ value: "", label: "اختر…" }, ...offered_people.map((person) => ({ value: person.id, label: person.full_name }))]}
        />
      </Field>
      <Field label="عدد المقاعد" htmlFor={id("seats")} error={errors.capacity} hint={locked ? `مسجّل الآن: ${group?.enrolled}` : undefined}>
        <TextInput
          id={id("seats")}
          inputMode="numeric"
          className="num"
          value={form.capacity === 0 ? "" : String(form.capacity)}
          onChange={(event) => edit("capacity", typed_count(event.target.value))}
        />
      </Field>
      <DateField
        label="تاريخ البداية"
        id={id("start")}
        error={errors.start_date}
        value={form.start_date}
        onChange={day_or_default((day) => edit("start_date", day), today_local, (problem) => note_problem("start_date", problem))}
      />
      <DateField
        label="تاريخ النهاية"
        optional
        id={id("end")}
        min={form.start_date}
        error={errors.end_date}
        hint="اتركه فارغاً للمجموعات المستمرة (الاشتراك الشهري)."
        value={form.end_date ?? null}
        onChange={(day, problem) => {
          note_problem("end_date", problem);
          if (day === null && problem !== null) return;
          set_form(({ end_date: _old, ...rest }) => (day ? { ...rest, end_date: day } : rest));
        }}
      />
      <Field label="طريقة التسعير" hint={locked ? "لا تتغير بعد أول تسجيل." : undefined}>
        <SegmentedControl<PricingType>
          label="طريقة التسعير"
          value={form.pricing_type}
          onChange={(pricing_type) => {
            if (!locked) edit("pricing_type", pricing_type);
          }}
          options={[
            { value: "fixed", label: "سعر ثابت" },
            { value: "monthly", label: "شهري" },
          ]}
        />
      </Field>
      <MoneyField
        label={form.pricing_type === "monthly" ? "السعر الشهري" : "سعر الدورة"}
        id={id("price")}
        allowZero
        value={form.price === 0 ? null : form.price}
        onChange={(price, problem) => {
          note_problem("price", problem);
          edit("price", price ?? 0);
        }}
      />
      <div className="payrule span-2">
        <label className="payrule__toggle">
          <input
            type="checkbox"
            checked={form.pay_rule != null}
            onChange={(event) => edit("pay_rule", event.target.checked ? instructor_rule : null)}
          />
          <span>
            <b>أجر خاص بهذه المجموعة</b>
            <small>
              {form.pay_rule != null
                ? "يُطبَّق على ما يُستحق من الآن فصاعداً."
                : `بدونه يُطبَّق أجر المدرّب الافتراضي${instructor ? `: ${describe_pay_rule(instructor_rule)}` : ""}.`}
            </small>
          </span>
        </label>
      </div>
      {form.pay_rule != null && (
        <PayRuleEditor value={form.pay_rule} onChange={(rule) => edit("pay_rule", rule)} error={errors.pay_rule} idPrefix="gr-pr" />
      )}
      <div className="slots span-2">
        <div className="slots__head">
          <b>المواعيد الأسبوعية</b>
          <Button
            size="sm"
            icon={<Plus aria-hidden="true" />}
            onClick={() => set_form((current) => ({ ...current, slots: [...current.slots, new_slot(current.slots, offered_rooms)] }))}
          >
            إضافة موعد
          </Button>
        </div>
        {form.slots.length === 0 && <p className="zv-muted">لا مواعيد بعد. أضف يوماً ووقتاً وقاعة.</p>}
        {form.slots.map((slot, index) => (
          <SlotRow
            key={index}
            slot={slot}
            rooms={offered_rooms}
            all_rooms={rooms}
            bad={slot_clashes(slot, conflicts)}
            on_change={(change) => edit_slot(index, change)}
            on_remove={() => set_form((current) => ({ ...current, slots: current.slots.filter((_, i) => i !== index) }))}
          />
        ))}
        {errors.slots && <div className="zv-field__error" role="alert">{errors.slots}</div>}
        {conflicts.length > 0 && (
          <div className="clash" role="alert" ref={clash_box}>
            <TriangleAlert aria-hidden="true" />
            <div>
              <b>تعارض في المواعيد — لا يمكن الحفظ حتى يُحل:</b>
              <ul>
                {conflicts.map((clash, i) => (
                  <li key={i}>{clash.message_ar}</li>
                ))}
              </ul>
            </div>
          </div>
        )}
      </div>
    </form>
  );
}

const WEEKDAY_OPTIONS = weekday_names.map((name, day) => ({ value: String(day), label: name }));

interface SlotRowProps {
  slot: SlotIn;
  rooms: readonly Room[];
  all_rooms: readonly Room[];
  bad: boolean;
  on_change: (change: Partial<SlotIn>) => void;
  on_remove: () => void;
}

function SlotRow({ slot, rooms, all_rooms, bad, on_change, on_remove }: SlotRowProps) {
  // An archived room the group already uses stays shown (and kept) until another room is picked.
  const kept = slot.room_id !== "" && !rooms.some((room) => room.id === slot.room_id) ? all_rooms.find((room) => room.id === slot.room_id) : undefined;
  const room_options = [
    { value: "", label: "القاعة…" },
    ...rooms.map((room) => ({ value: room.id, label: room.name })),
    ...(kept ? [{ value: kept.id, label: `${kept.name} (مؤرشفة)` }] : []),
  ];
  return (
    <div className="slot" data-bad={bad ? "" : undefined}>
      <Select aria-label="اليوم" value={String(slot.weekday)} options={WEEKDAY_OPTIONS} onChange={(event) => on_change({ weekday: Number(event.target.value) })} />
      <TimeSelect label="من" value={slot.start} onChange={(start) => on_change({ start })} />
      <TimeSelect label="إلى" value={slot.end} onChange={(end) => on_change({ end })} />
      <Select aria-label="القاعة" value={slot.room_id} options={room_options} onChange={(event) => on_change({ room_id: event.target.value })} />
      <Button variant="ghost" size="sm" aria-label="حذف الموعد" title="حذف الموعد" icon={<Trash2 aria-hidden="true" />} onClick={on_remove} />
    </div>
  );
}
