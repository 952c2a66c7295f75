// The centre's courses, rooms and class groups in three tabs, with the dialogs that create and
// edit them and the status changes of a group (open it for enrolment, complete it, cancel it while
// nobody is enrolled).
import { memo, useCallback, useState, type MouseEvent } from "react";
import { useQuery } from "@tanstack/react-query";
import { CirclePlay, CircleCheck, CircleX, Plus } from "lucide-react";
import { Badge, Button, Dialog, EmptyState, Tabs, useToast, type BadgeTone } from "../../components";
import { VirtualTableBody, type VirtualRowProps } from "../../components/VirtualTableBody";
import { useBackend } from "../../lib/backend";
import { error_text } from "../../lib/errors";
import { count_seats, format_display_date, format_money, format_time_range, weekday_names } from "../../lib/format";
import { reads } from "../../lib/reads";
import { usePermission } from "../../lib/session";
import { useTimeFormat } from "../../lib/time_format";
import type { Course, GroupDetail, GroupStatus, Room, TimeFormat } from "../../lib/types";
import { useWrite } from "../../lib/write";
import { CourseDialog, RoomDialog } from "./CourseRoomDialogs";
import { GroupDialog } from "./GroupDialog";

export const group_status_labels: Record<GroupStatus, { label: string; tone?: BadgeTone }> = {
  planned: { label: "مخطط لها", tone: "warn" },
  open: { label: "مفتوحة", tone: "ok" },
  completed: { label: "انتهت" },
  cancelled: { label: "ملغاة" },
};

type Tab = "groups" | "courses" | "rooms";

type OpenDialog = { kind: "course"; row: Course | null } | { kind: "room"; row: Room | null } | { kind: "group"; row: GroupDetail | null };

interface StatusChange {
  group: GroupDetail;
  status: GroupStatus;
  title?: string;
  text?: string;
}

/** The names of the slots' weekdays, each once, in the slots' order. */
export function slot_days(group: GroupDetail): string {
  return [...new Set(group.slots.map((slot) => weekday_names[slot.weekday] ?? ""))].join("، ");
}

export function CatalogScreen() {
  const backend = useBackend();
  const can = usePermission();
  const toast = useToast();
  const [tab, set_tab] = useState<Tab>("groups");
  const [dialog, set_dialog] = useState<OpenDialog | null>(null);
  const [pending, set_pending] = useState<StatusChange | null>(null);
  const groups = useQuery(reads.groups(backend, "all")).data ?? [];
  const courses = useQuery(reads.courses(backend)).data ?? [];
  const rooms = useQuery(reads.rooms(backend)).data ?? [];

  const change = useWrite({
    write: "group_set_status",
    send: (b, { group, status }: StatusChange) => b.setGroupStatus(group.id, status, null),
    on_success: (saved) => {
      set_pending(null);
      toast(`المجموعة «${saved.name}» الآن: ${group_status_labels[saved.status].label}.`);
    },
  });
  const { run } = change;
  // Stable, as the rows are drawn again only when their group changes.
  const ask = useCallback(
    (request: StatusChange) => {
      if (request.title) set_pending(request);
      else run(request).catch((failure: unknown) => toast(error_text(failure, STATUS_FAILED), "error"));
    },
    [run, toast],
  );
  const open_group = useCallback((row: GroupDetail) => set_dialog({ kind: "group", row }), []);
  const confirm = () => {
    if (pending) change.run(pending).catch((failure: unknown) => toast(error_text(failure, STATUS_FAILED), "error"));
  };

  const new_course = () => set_dialog({ kind: "course", row: null });
  const new_group = () => set_dialog({ kind: "group", row: null });
  const new_room = () => set_dialog({ kind: "room", row: null });

  return (
    <div className="page catalog">
      <header className="page__head">
        <div>
          <h1>الدورات والمجموعات</h1>
          <p>الدورة هي المادة وسعرها، والمجموعة هي دفعة منها بمواعيدها وقاعتها ومدرّبها.</p>
        </div>
        <div className="page__actions">
          {tab === "rooms" ? (
            can("rooms.manage") && (
              <Button variant="primary" icon={<Plus aria-hidden="true" />} onClick={new_room}>قاعة جديدة</Button>
            )
          ) : (
            <>
              {can("courses.manage") && (
                <Button variant="secondary" icon={<Plus aria-hidden="true" />} onClick={new_course}>دورة جديدة</Button>
              )}
              {can("groups.manage") && (
                <Button variant="primary" icon={<Plus aria-hidden="true" />} disabled={courses.length === 0} onClick={new_group}>
                  فتح مجموعة
                </Button>
              )}
            </>
          )}
        </div>
      </header>
      <Tabs<Tab>
        value={tab}
        onChange={set_tab}
        tabs={[
          { value: "groups", label: `المجموعات (${groups.length})` },
          { value: "courses", label: `الدورات (${courses.length})` },
          { value: "rooms", label: `القاعات (${rooms.length})` },
        ]}
      />
      {tab === "groups" &&
        (groups.length === 0 ? (
          <EmptyState
            title="لا توجد مجموعات بعد"
            text="افتح مجموعة من دورة، وحدد مواعيدها وقاعتها ومدرّبها، ثم سجّل فيها الطلاب."
            action={
              courses.length > 0 ? (
                <Button variant="primary" onClick={new_group}>فتح مجموعة</Button>
              ) : (
                <Button variant="primary" onClick={new_course}>أضف دورة أولاً</Button>
              )
            }
          />
        ) : (
          <GroupsTable groups={groups} on_open={open_group} on_status={ask} />
        ))}
      {tab === "courses" &&
        (courses.length === 0 ? (
          <EmptyState
            title="لا توجد دورات بعد"
            text="أضف المواد التي يقدّمها المركز وسعر كل منها."
            action={<Button variant="primary" icon={<Plus aria-hidden="true" />} onClick={new_course}>دورة جديدة</Button>}
          />
        ) : (
          <CoursesTable courses={courses} on_open={(row) => set_dialog({ kind: "course", row })} />
        ))}
      {tab === "rooms" &&
        (rooms.length === 0 ? (
          <EmptyState
            title="لا توجد قاعات بعد"
            text="أضف قاعات المركز وعدد مقاعد كل منها، ليمنع البرنامج حجز قاعة واحدة لمجموعتين في نفس الوقت."
            action={<Button variant="primary" icon={<Plus aria-hidden="true" />} onClick={new_room}>قاعة جديدة</Button>}
          />
        ) : (
          <RoomsTable rooms={rooms} on_open={(row) => set_dialog({ kind: "room", row })} />
        ))}

      {/* A dialog is put on the page only while it is open: the list opens without drawing them. */}
      {dialog?.kind === "course" && <CourseDialog open course={dialog.row} onClose={() => set_dialog(null)} />}
      {dialog?.kind === "room" && <RoomDialog open room={dialog.row} onClose={() => set_dialog(null)} />}
      {dialog?.kind === "group" && <GroupDialog open group={dialog.row} onClose={() => set_dialog(null)} />}
      {pending !== null && (
        <Dialog
          open
          onClose={() => set_pending(null)}
          title={pending.title}
          footer={
            <>
              <Button variant={pending.status === "cancelled" ? "danger" : "primary"} busy={change.pending} onClick={confirm}>
                {pending.status === "cancelled" ? "إلغاء المجموعة" : "إنهاء المجموعة"}
              </Button>
              <Button variant="ghost" onClick={() => set_pending(null)}>تراجع</Button>
            </>
          }
        >
          <p>{pending.text}</p>
        </Dialog>
      )}
    </div>
  );
}

const STATUS_FAILED = "تعذّر تغيير الحالة.";
const GROUP_ROW_HEIGHT = 72;

const complete = (group: GroupDetail): StatusChange => ({
  group,
  status: "completed",
  title: `إنهاء مجموعة «${group.name}»؟`,
  text: "لن تُقبل فيها تسجيلات جديدة، وتُحذف حصصها القادمة من الجدول. يمكن للمدير إعادة فتحها لاحقاً.",
});

const cancel = (group: GroupDetail): StatusChange => ({
  group,
  status: "cancelled",
  title: `إلغاء مجموعة «${group.name}»؟`,
  text: "تُلغى حصصها القادمة ولا يمكن فتحها مرة أخرى.",
});

/** A click inside the row's own buttons does not open the row. */
const stop = (event: MouseEvent) => event.stopPropagation();

function GroupsTable({ groups, on_open, on_status }: { groups: readonly GroupDetail[]; on_open: (group: GroupDetail) => void; on_status: (change: StatusChange) => void }) {
  const format = useTimeFormat();
  return (
    <table className="zv-table groups-table" aria-rowcount={groups.length + 1}>
      <thead>
        <tr aria-rowindex={1}>
          <th>الدورة / المجموعة</th>
          <th>المواعيد</th>
          <th>المدرّب</th>
          <th>البداية</th>
          <th>المقاعد</th>
          <th className="zv-num">السعر</th>
          <th>الحالة</th>
          <th />
        </tr>
      </thead>
      {/* Every group is listed, but only the rows in view are drawn. */}
      <VirtualTableBody
        rows={groups}
        rowHeight={GROUP_ROW_HEIGHT}
        columns={8}
        // Tall rows: four either side of the view keep scrolling smooth, and the first draw small.
        overscan={4}
        renderRow={(group, _index, props) => <GroupRow key={group.id} {...props} group={group} format={format} on_open={on_open} on_status={on_status} />}
      />
    </table>
  );
}

interface GroupRowProps extends VirtualRowProps {
  group: GroupDetail;
  format: TimeFormat;
  on_open: (group: GroupDetail) => void;
  on_status: (change: StatusChange) => void;
}

/**
 * One group's row. The list draws its rows again each time it learns its place and its rows' heights
 * as the screen opens; a row whose group has not changed is not drawn again then.
 */
const GroupRow = memo(function GroupRow({ group, format, on_open, on_status, ...props }: GroupRowProps) {
  const status = group_status_labels[group.status];
  const first = group.slots[0];
  const open_for_change = group.status === "planned" || group.status === "open";
  return (
    <tr {...props} className="rowlink" onClick={() => on_open(group)}>
      <td>
        <b>{group.course_name}</b>
        <div className="zv-muted">{group.name}</div>
      </td>
      <td className="zv-muted">
        {slot_days(group)}
        {first && <div className="num group-times">{format_time_range(first.start, first.end, format)}</div>}
      </td>
      <td>{group.instructor_name}</td>
      <td className="num">{format_display_date(group.start_date)}</td>
      <td>
        <span className="seats">
          <span className="seats__bar">
            <span style={{ width: `${Math.min(100, group.capacity > 0 ? (group.enrolled / group.capacity) * 100 : 100)}%` }} />
          </span>
          <span className="num">{group.enrolled}/{group.capacity}</span>
        </span>
      </td>
      <td className="zv-num amount">
        {format_money(group.price)}
        {group.pricing_type === "monthly" && <small>شهرياً</small>}
      </td>
      <td>
        <Badge tone={status.tone}>{status.label}</Badge>
      </td>
      <td className="row-actions" onClick={stop}>
        {group.status === "planned" && (
          <Button size="sm" icon={<CirclePlay aria-hidden="true" />} onClick={() => on_status({ group, status: "open" })}>
            فتح للتسجيل
          </Button>
        )}
        {group.status === "open" && (
          <Button size="sm" variant="ghost" icon={<CircleCheck aria-hidden="true" />} onClick={() => on_status(complete(group))}>
            إنهاء
          </Button>
        )}
        {open_for_change && group.enrolled === 0 && (
          <Button
            size="sm"
            variant="ghost"
            aria-label="إلغاء المجموعة"
            title="إلغاء المجموعة"
            icon={<CircleX aria-hidden="true" />}
            onClick={() => on_status(cancel(group))}
          />
        )}
      </td>
    </tr>
  );
});

function CoursesTable({ courses, on_open }: { courses: readonly Course[]; on_open: (course: Course) => void }) {
  return (
    <table className="zv-table">
      <thead>
        <tr>
          <th>الدورة</th>
          <th>التصنيف</th>
          <th>التسعير</th>
          <th>عدد الحصص</th>
          <th className="zv-num">السعر الافتراضي</th>
        </tr>
      </thead>
      <tbody>
        {courses.map((course) => (
          <tr key={course.id} className="rowlink" onClick={() => on_open(course)}>
            <td>
              <b>{course.name}</b> {course.status === "archived" && <Badge>مؤرشفة</Badge>}
            </td>
            <td className="zv-muted">{course.category ?? ""}</td>
            <td>{course.pricing_type === "monthly" ? <Badge tone="warn">شهري</Badge> : <Badge>سعر ثابت</Badge>}</td>
            <td className="num">{course.default_sessions ?? "—"}</td>
            <td className="zv-num amount">{format_money(course.default_price)}</td>
          </tr>
        ))}
      </tbody>
    </table>
  );
}

function RoomsTable({ rooms, on_open }: { rooms: readonly Room[]; on_open: (room: Room) => void }) {
  return (
    <table className="zv-table">
      <thead>
        <tr>
          <th>القاعة</th>
          <th>السعة</th>
        </tr>
      </thead>
      <tbody>
        {rooms.map((room) => (
          <tr key={room.id} className="rowlink" onClick={() => on_open(room)}>
            <td>
              <b>{room.name}</b> {room.status === "archived" && <Badge>مؤرشفة</Badge>}
            </td>
            <td className="num">{count_seats(room.capacity)}</td>
          </tr>
        ))}
      </tbody>
    </table>
  );
}
