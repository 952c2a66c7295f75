// Every student in one table, newest first, with a tab that keeps only the students who owe now and
// shows the sum they owe; the student search above it and a button for a new student. A centre of
// thousands of students is listed whole, and only the rows in view are drawn.
import { useState } from "react";
import { useNavigate } from "@tanstack/react-router";
import { useQuery } from "@tanstack/react-query";
import { FileSpreadsheet, UserPlus } from "lucide-react";
import { Button, Tabs } from "../../components";
import { VirtualTableBody } from "../../components/VirtualTableBody";
import { StudentSearch } from "../../components/StudentSearch";
import { useActions } from "../../lib/actions";
import { useBackend } from "../../lib/backend";
import { count_students, format_money, format_phone, format_short_date, join_classes } from "../../lib/format";
import { query_keys } from "../../lib/query";
import { usePermission } from "../../lib/session";
import type { StudentListRow } from "../../lib/types";

type ListTab = "all" | "owing";

/** A row's height before it is measured: one line of text in the table's padding. */
const ROW_HEIGHT = 50;

/** What the students shown owe now: their balances above 0 added up exactly (credit adds nothing). */
export function sum_owed(rows: readonly StudentListRow[]): bigint {
  let sum = 0n;
  for (const row of rows) if (row.balance > 0) sum += BigInt(row.balance);
  return sum;
}

export function StudentsListScreen() {
  const backend = useBackend();
  const actions = useActions();
  const can = usePermission();
  const navigate = useNavigate();
  const [tab, set_tab] = useState<ListTab>("all");
  const list = useQuery({
    queryKey: query_keys.students(tab),
    queryFn: () => backend.listStudents({ status: tab === "owing" ? "owing" : undefined }),
  });
  const rows = list.data ?? [];

  return (
    <div className="page">
      <header className="page__head">
        <div>
          <h1>الطلاب</h1>
          <p className="num">
            {count_students(rows.length)}
            {tab === "owing" && ` · مجموع المستحق ${format_money(sum_owed(rows))} د.ل`}
          </p>
        </div>
        <div className="page__actions">
          {/* No export of the list exists yet: the button is shown, and plainly does nothing. */}
          <Button variant="secondary" icon={<FileSpreadsheet aria-hidden="true" />} disabled>
            تصدير Excel
          </Button>
          {can("students.create") && (
            <Button variant="primary" icon={<UserPlus aria-hidden="true" />} onClick={() => actions.newStudent()}>
              طالب جديد
            </Button>
          )}
        </div>
      </header>
      <StudentSearch />
      <Tabs<ListTab>
        value={tab}
        onChange={set_tab}
        tabs={[
          { value: "all", label: "الكل" },
          { value: "owing", label: "عليهم مستحقات" },
        ]}
      />
      <table className="zv-table students__table" aria-rowcount={rows.length + 1}>
        <colgroup>
          <col className="students__no" />
          <col />
          <col className="students__phone" />
          <col className="students__count" />
          <col className="students__date" />
          <col className="students__balance" />
        </colgroup>
        <thead>
          <tr aria-rowindex={1}>
            <th>رقم</th>
            <th>الاسم</th>
            <th>الهاتف</th>
            <th>دورات نشطة</th>
            <th>تاريخ التسجيل</th>
            <th className="zv-num">الرصيد</th>
          </tr>
        </thead>
        {/* Every student is listed, but only the rows in view are drawn. */}
        <VirtualTableBody
          rows={rows}
          rowHeight={ROW_HEIGHT}
          columns={6}
          renderRow={(row, _index, props) => (
            <tr key={row.id} {...props} data-clickable="" onClick={() => void navigate({ to: "/students/$studentId", params: { studentId: row.id } })}>
              <td className="num muted">{row.student_no}</td>
              <td><b>{row.full_name}</b></td>
              <td className="num"><span className="ltr">{format_phone(row.phone)}</span></td>
              <td className="num">{row.active_enrollments}</td>
              <td className="num muted">{format_short_date(row.created_at)}</td>
              <BalanceCell balance={row.balance} />
            </tr>
          )}
        />
      </table>
    </div>
  );
}

function BalanceCell({ balance }: { balance: number }) {
  return (
    <td className={join_classes("zv-num", "amount", balance > 0 && "amount--owe", balance < 0 && "amount--credit", balance === 0 && "muted")}>
      {balance === 0 ? "—" : format_money(Math.abs(balance))}
      {balance < 0 && <small>له</small>}
    </td>
  );
}
