// Everyone the centre pays: instructors and staff with how each is paid and where their pay stands
// (earned, paid out, still owed); a person's statement opens from their row.
import { useState } from "react";
import { useNavigate } from "@tanstack/react-router";
import { useQuery } from "@tanstack/react-query";
import { Plus } from "lucide-react";
import { Badge, Button, EmptyState, SegmentedControl } from "../../components";
import { useBackend } from "../../lib/backend";
import { format_money, format_phone, join_classes } from "../../lib/format";
import { describe_person_pay } from "../../lib/pay_rules";
import { reads } from "../../lib/reads";
import { usePermission } from "../../lib/session";
import type { Instructor, InstructorBalance } from "../../lib/types";
import { PayoutDialog } from "./PayoutDialog";
import { PersonDialog, type PersonKind } from "./PersonDialog";

type KindFilter = "all" | PersonKind;

/** What the centre owes everyone now: every row's `owed`, negative ones included. */
export const total_owed = (rows: readonly InstructorBalance[]) => rows.reduce((sum, row) => sum + row.owed, 0);

/** Staff: the job title (or "موظف"); an instructor: "مدرّب" and the specialties. */
export function person_role_text(person: Instructor): string {
  if (person.kind === "staff") return person.job_title ?? "موظف";
  return person.specialties ? `مدرّب · ${person.specialties}` : "مدرّب";
}

export function PeopleScreen() {
  const backend = useBackend();
  const can = usePermission();
  const navigate = useNavigate();
  const people = useQuery(reads.instructors(backend));
  const balances = useQuery(reads.instructor_balances(backend));
  const [filter, set_filter] = useState<KindFilter>("all");
  const [new_kind, set_new_kind] = useState<PersonKind | null>(null);
  const [paying, set_paying] = useState<InstructorBalance | null>(null);

  const list = people.data ?? [];
  const rows = balances.data ?? [];
  const balance_of = new Map(rows.map((row) => [row.instructor_id, row]));
  const kind_of = (person: Instructor): PersonKind => person.kind ?? "instructor";
  const shown = filter === "all" ? list : list.filter((person) => kind_of(person) === filter);
  const owed = total_owed(rows);
  const count = (kind: PersonKind) => list.filter((person) => kind_of(person) === kind).length;

  return (
    <div className="page">
      <header className="page__head">
        <div>
          <h1>المدرّبون والموظفون</h1>
          <p>
            طريقة أجر كل شخص أو راتبه، وما استحقه، وما صُرف له.
            {owed > 0 && (
              <>
                {" المستحق للجميع الآن: "}
                <b className="num">{format_money(owed)}</b>
                {" د.ل."}
              </>
            )}
          </p>
        </div>
        {can("people.manage") && (
          <div className="page__actions">
            <Button icon={<Plus aria-hidden="true" />} onClick={() => set_new_kind("staff")}>موظف جديد</Button>
            <Button variant="primary" icon={<Plus aria-hidden="true" />} onClick={() => set_new_kind("instructor")}>مدرّب جديد</Button>
          </div>
        )}
      </header>
      {list.length > 0 && (
        <SegmentedControl<KindFilter>
          label="عرض"
          value={filter}
          onChange={set_filter}
          options={[
            { value: "all", label: `الكل (${list.length})` },
            { value: "instructor", label: `المدرّبون (${count("instructor")})` },
            { value: "staff", label: `الموظفون (${count("staff")})` },
          ]}
        />
      )}
      {shown.length > 0 ? (
        <table className="zv-table people">
          <thead>
            <tr>
              <th>الاسم</th>
              <th className="zv-muted">الصفة</th>
              <th>الأجر</th>
              <th className="zv-num">المستحق</th>
              <th className="zv-num">المصروف</th>
              <th className="zv-num">المتبقي له</th>
              <th />
            </tr>
          </thead>
          <tbody>
            {shown.map((person) => {
              const balance = balance_of.get(person.id);
              const payable = balance !== undefined && balance.owed > 0;
              return (
                <tr key={person.id} className="rowlink" onClick={() => void navigate({ to: "/instructors/$instructorId", params: { instructorId: person.id } })}>
                  <td>
                    <b>{person.full_name}</b>
                    {person.status === "archived" && <> <Badge>مؤرشف</Badge></>}
                    <small className="muted people__phone"><span className="ltr num">{format_phone(person.phone)}</span></small>
                  </td>
                  <td className="zv-muted">{person_role_text(person)}</td>
                  <td>{describe_person_pay(person)}</td>
                  <td className="zv-num signed amount">{format_money(balance?.earned ?? 0)}</td>
                  <td className="zv-num signed amount">{format_money(balance?.paid ?? 0)}</td>
                  <td className={join_classes("zv-num", "signed", "amount", !payable && "muted")}>{format_money(balance?.owed ?? 0)}</td>
                  <td className="row-actions" onClick={(event) => event.stopPropagation()}>
                    {can("pay.payout") && payable && (
                      <Button size="sm" onClick={() => set_paying(balance)}>صرف</Button>
                    )}
                  </td>
                </tr>
              );
            })}
          </tbody>
        </table>
      ) : (
        <EmptyState
          title={list.length > 0 ? "لا أحد في هذا التصنيف" : "لا يوجد مدرّبون أو موظفون بعد"}
          text="أضف المدرّبين وطريقة أجرهم، والموظفين الإداريين والعمّال برواتبهم؛ يحسب البرنامج المستحق تلقائياً."
          action={
            <Button variant="primary" icon={<Plus aria-hidden="true" />} onClick={() => set_new_kind(filter === "staff" ? "staff" : "instructor")}>
              {filter === "staff" ? "موظف جديد" : "مدرّب جديد"}
            </Button>
          }
        />
      )}
      {new_kind !== null && <PersonDialog open instructor={null} kind={new_kind} onClose={() => set_new_kind(null)} />}
      {paying !== null && <PayoutDialog row={paying} onClose={() => set_paying(null)} />}
    </div>
  );
}
