// The group dialog's form without the screen: the form of a new or an edited group, which lists
// it offers, when its slots can be checked for clashes and under which key, which rows a clash
// marks, the dialog's own checks before a save, and what a save sends.
import type { Course, GroupConflict, GroupDetail, GroupIn, Instructor, Room, SlotIn } from "../../lib/types";

export const DEFAULT_SEATS = 15;
export const NEW_SLOT_TIMES = { start: "16:00", end: "18:00" } as const;

/** A new group: 15 seats, a fixed price of 0 from today, no slot, no own rule; it opens at once. */
export function new_group_form(today: string): GroupIn {
  return {
    course_id: "",
    name: "",
    pricing_type: "fixed",
    price: 0,
    capacity: DEFAULT_SEATS,
    start_date: today,
    instructor_id: "",
    slots: [],
    status: "open",
  };
}

/** An edited group as it is stored; it sends no status, and null for no rule of its own. */
export function group_form_of(group: GroupDetail): GroupIn {
  return {
    id: group.id,
    course_id: group.course_id,
    name: group.name,
    pricing_type: group.pricing_type,
    price: group.price,
    capacity: group.capacity,
    start_date: group.start_date,
    end_date: group.end_date,
    instructor_id: group.instructor_id,
    slots: group.slots.map(({ weekday, start, end, room_id }) => ({ weekday, start, end, room_id })),
    pay_rule: group.pay_rule,
  };
}

/** An edited group with enrolments keeps its course and its pricing. */
export function is_locked(group: GroupDetail | null | undefined): boolean {
  return group != null && group.enrolled > 0;
}

/** The active courses, and the edited group's course whatever its state, in the list's order. */
export function course_choices(courses: readonly Course[], group: GroupDetail | null | undefined): Course[] {
  return courses.filter((course) => course.status === "active" || course.id === group?.course_id);
}

/** The active instructors (not staff), and the edited group's instructor while still an instructor. */
export function instructor_choices(people: readonly Instructor[], group: GroupDetail | null | undefined): Instructor[] {
  return people.filter(
    (person) => (person.kind ?? "instructor") === "instructor" && (person.status === "active" || person.id === group?.instructor_id),
  );
}

export function room_choices(rooms: readonly Room[]): Room[] {
  return rooms.filter((room) => room.status !== "archived");
}

/** A new slot: Sunday 16:00-18:00 in the last slot's room, or the first room offered. */
export function new_slot(slots: readonly SlotIn[], rooms: readonly Room[]): SlotIn {
  const last = slots[slots.length - 1];
  return { weekday: 0, ...NEW_SLOT_TIMES, room_id: last ? last.room_id : (rooms[0]?.id ?? "") };
}

/** The slots can be checked: an instructor, at least one slot, each with a room and a start before its end. */
export function is_checkable(form: GroupIn): boolean {
  return form.instructor_id !== "" && form.slots.length > 0 && form.slots.every((slot) => slot.room_id !== "" && slot.start < slot.end);
}

/** The key of a clash check: what the check depends on (instructor, slots, dates, id), nothing else. */
export function conflict_key(form: GroupIn): string {
  const key: Record<string, unknown> = { i: form.instructor_id, s: form.slots, a: form.start_date };
  if (form.end_date) key.b = form.end_date;
  if (form.id) key.id = form.id;
  return JSON.stringify(key);
}

/** A shown clash touches the slot: same day, and the two times overlap (touching does not). */
export function slot_clashes(slot: SlotIn, conflicts: readonly GroupConflict[]): boolean {
  return conflicts.some((clash) => clash.weekday === slot.weekday && clash.start < slot.end && clash.end > slot.start);
}

export type GroupErrors = Partial<Record<"course_id" | "name" | "instructor_id" | "capacity" | "end_date" | "pay_rule" | "slots", string>>;

/** The dialog's own checks, all at once; `check_rule` is the screens' check of an own rule. */
export function group_form_errors(form: GroupIn, check_rule: (rule: NonNullable<GroupIn["pay_rule"]>) => string | null): GroupErrors {
  const errors: GroupErrors = {};
  if (form.course_id === "") errors.course_id = "اختر الدورة.";
  if (form.name.trim() === "") errors.name = "اكتب اسماً للمجموعة، مثل «صباحي» أو «الدفعة 3».";
  if (form.instructor_id === "") errors.instructor_id = "اختر المدرّب.";
  if (!(form.capacity > 0)) errors.capacity = "اكتب عدد المقاعد.";
  if (form.end_date && form.end_date < form.start_date) errors.end_date = "تاريخ النهاية قبل البداية.";
  const rule_error = form.pay_rule ? check_rule(form.pay_rule) : null;
  if (rule_error) errors.pay_rule = rule_error;
  if (form.slots.length === 0) errors.slots = "أضف موعداً واحداً على الأقل.";
  else if (form.slots.some((slot) => !(slot.start < slot.end))) errors.slots = "وقت النهاية يجب أن يكون بعد البداية.";
  return errors;
}

/** What a save sends: the name trimmed, no end date key when there is none. */
export function group_save_input(form: GroupIn): GroupIn {
  const { end_date, ...rest } = form;
  return end_date ? { ...rest, name: form.name.trim(), end_date } : { ...rest, name: form.name.trim() };
}

/** Only the digits of a typed count (Arabic-Indic ones read as such), at most six; none gives 0. */
export function typed_count(text: string): number {
  const digits = text.replace(/[٠-٩]/g, (d) => String(d.charCodeAt(0) - 0x0660)).replace(/\D/g, "").slice(0, 6);
  return digits === "" ? 0 : Number(digits);
}
