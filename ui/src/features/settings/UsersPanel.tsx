// The staff accounts tab: every account with its role, permissions and last sign-in; a new account,
// an account's editor and a new password from here.
import { useState } from "react";
import { useQuery } from "@tanstack/react-query";
import { KeyRound, ShieldCheck, UserPlus } from "lucide-react";
import { Badge, Button } from "../../components";
import { useBackend } from "../../lib/backend";
import { format_display_date } from "../../lib/format";
import { query_keys } from "../../lib/query";
import { ROLE_LABELS } from "../../lib/session";
import type { StaffUserRow } from "../../lib/types";
import { catalog_size } from "./permission_edit";
import { PasswordResetDialog } from "./PasswordResetDialog";
import { UserEditor, type EditorSubject } from "./UserEditor";

const subject_key = (subject: EditorSubject | StaffUserRow | null) => (subject === null ? "none" : subject === "new" ? "new" : subject.id);

export function UsersPanel() {
  const backend = useBackend();
  const staff = useQuery({ queryKey: query_keys.staff(), queryFn: () => backend.listStaff() });
  const catalog = useQuery({ queryKey: query_keys.permission_catalog(), queryFn: () => backend.permissionCatalog() });
  const [editing, set_editing] = useState<EditorSubject | null>(null);
  const [resetting, set_resetting] = useState<StaffUserRow | null>(null);
  const total = catalog_size(catalog.data);

  return (
    <div className="settings__staff">
      <div className="settings__staff-head">
        <p className="muted">
          <ShieldCheck className="inline-icon" aria-hidden="true" />{" "}
          لكل مستخدم دور يأتي بصلاحيات جاهزة، ويمكن تعديل صلاحيات كل شخص على حدة. الخصم والإلغاء والعكس والاسترداد تحتاج موافقة المدير دائماً.
        </p>
        <Button variant="primary" icon={<UserPlus aria-hidden="true" />} onClick={() => set_editing("new")}>مستخدم جديد</Button>
      </div>
      <table className="zv-table">
        <thead>
          <tr>
            <th>الاسم</th>
            <th>اسم المستخدم</th>
            <th>الدور</th>
            <th>الصلاحيات</th>
            <th>آخر دخول</th>
            <th>الحالة</th>
            <th />
          </tr>
        </thead>
        <tbody>
          {(staff.data ?? []).map((row) => (
            <tr key={row.id} className="rowlink" onClick={() => set_editing(row)}>
              <td><b>{row.full_name}</b></td>
              <td><span className="ltr num">{row.username}</span></td>
              <td>{ROLE_LABELS[row.role] ?? row.role}</td>
              <td className="muted">
                <span className="num">{row.permissions.length}</span> من <span className="num">{total}</span>
                {Object.keys(row.overrides).length > 0 && <> <Badge tone="accent">معدّلة</Badge></>}
              </td>
              <td className="muted num">{row.last_login_at ? format_display_date(row.last_login_at) : "—"}</td>
              <td>{row.status === "active" ? <Badge tone="ok">نشط</Badge> : <Badge>موقوف</Badge>}</td>
              <td onClick={(event) => event.stopPropagation()}>
                <Button variant="ghost" size="sm" icon={<KeyRound aria-hidden="true" />} onClick={() => set_resetting(row)}>كلمة المرور</Button>
              </td>
            </tr>
          ))}
        </tbody>
      </table>
      {catalog.data && (
        <UserEditor key={subject_key(editing)} catalog={catalog.data} subject={editing} onClose={() => set_editing(null)} />
      )}
      <PasswordResetDialog key={subject_key(resetting)} subject={resetting} onClose={() => set_resetting(null)} />
    </div>
  );
}
