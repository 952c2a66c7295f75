// The dialog that creates a staff account or edits one: names, the password of a new account, the
// role cards, the status, and the permissions by group with each person's own changes.
import { useId, useMemo, useRef, useState } from "react";
import { useQueryClient } from "@tanstack/react-query";
import { ChevronDown, Lock } from "lucide-react";
import { Button, Dialog, enter_runs, Field, SegmentedControl, TextInput, useToast } from "../../components";
import { useBackend } from "../../lib/backend";
import { count_enabled_permissions, join_classes } from "../../lib/format";
import { query_keys, reset_for_next_user } from "../../lib/query";
import { useSession } from "../../lib/session";
import type { PermissionCatalog, PermissionKey, Role, StaffInputIn, StaffUserRow } from "../../lib/types";
import { useWrite } from "../../lib/write";
import { effective_permission_set, eligible_keys, group_state, set_keys, type Overrides, type PermissionGroup } from "./permission_edit";

export type EditorSubject = "new" | StaffUserRow;

interface Draft {
  id?: string;
  full_name: string;
  username: string;
  password: string;
  role: Role;
  status: "active" | "disabled";
  overrides: Overrides;
}

function draft_of(subject: EditorSubject): Draft {
  if (subject === "new") return { full_name: "", username: "", password: "", role: "receptionist", status: "active", overrides: {} };
  return {
    id: subject.id,
    full_name: subject.full_name,
    username: subject.username,
    password: "",
    role: subject.role,
    status: subject.status,
    overrides: { ...subject.overrides },
  };
}

const USERNAME = /^[A-Za-z0-9._-]{3,}$/;

/** The editor's own checks, all at once; an empty result lets the save go. */
export function check_user(draft: Draft, confirm: string): Record<string, string> {
  const errors: Record<string, string> = {};
  if (draft.full_name.trim().length < 3) errors.full_name = "اكتب الاسم الكامل.";
  if (!USERNAME.test(draft.username.trim())) errors.username = "حروف إنجليزية وأرقام فقط، 3 على الأقل.";
  if (draft.id === undefined) {
    if (draft.password.length < 8) errors.password = "8 أحرف على الأقل.";
    if (confirm !== draft.password) errors.confirm = "كلمتا المرور غير متطابقتين.";
  }
  return errors;
}

/** The `input` of `staff_save`: names trimmed; a password only for a new account. */
export function staff_input(draft: Draft): StaffInputIn {
  const common = { full_name: draft.full_name.trim(), username: draft.username.trim(), role: draft.role, overrides: draft.overrides };
  if (draft.id === undefined) return { ...common, password: draft.password, status: "active" };
  return { id: draft.id, ...common, status: draft.status };
}

const FIELDS = ["full_name", "username", "password", "confirm", "role"] as const;

export interface UserEditorProps {
  catalog: PermissionCatalog;
  subject: EditorSubject | null;
  onClose: () => void;
}

/** Mounted afresh for each subject (its key), so every opening starts clean. */
export function UserEditor({ catalog, subject, onClose }: UserEditorProps) {
  const backend = useBackend();
  const client = useQueryClient();
  const toast = useToast();
  const ids = useId();
  const { data: session } = useSession();
  const [draft, set_draft] = useState<Draft>(() => draft_of(subject ?? "new"));
  const [confirm, set_confirm] = useState("");
  const [expanded, set_expanded] = useState<string | null>(null);
  const is_new = draft.id === undefined;
  const held = useMemo(() => effective_permission_set(catalog, draft.role, draft.overrides), [catalog, draft.role, draft.overrides]);
  const changes = Object.keys(draft.overrides).length;

  const save = useWrite({
    write: "staff_save",
    send: (b, input: StaffInputIn) => b.saveStaff(input),
    fields: FIELDS,
  });
  const sending = useRef(false);

  const submit = () => {
    if (sending.current) return;
    const errors = check_user(draft, confirm);
    save.set_field_errors(errors);
    if (Object.keys(errors).length > 0) return;
    const own = draft.id !== undefined && draft.id === session?.user.id;
    sending.current = true;
    save
      .run(staff_input(draft))
      .then((saved) => {
        toast(is_new ? `أُضيف المستخدم ${saved.full_name}.` : `حُفظت بيانات ${saved.full_name}.`);
        onClose();
      })
      .catch((error: unknown) => {
        save.show_failure(error);
        // Disabling one's own account ends the session on the native side: the sign-in form shows.
        if (own && (error as { code?: string }).code === "forbidden") {
          client.setQueryData(query_keys.me(), null);
          void reset_for_next_user(client, backend);
        }
      })
      .finally(() => {
        sending.current = false;
      });
  };

  const set = (patch: Partial<Draft>) => set_draft((current) => ({ ...current, ...patch }));
  const title = subject === null || subject === "new" ? "مستخدم جديد" : `صلاحيات ${subject.full_name}`;
  const errors = save.field_errors;

  return (
    <Dialog
      open={subject !== null}
      onClose={onClose}
      wide
      title={title}
      description="اختر الدور فتأتي صلاحياته جاهزة، ثم عدّل ما تريد لهذا الشخص وحده."
      footer={
        <>
          <Button variant="primary" busy={save.pending} onClick={submit}>{is_new ? "إضافة المستخدم" : "حفظ"}</Button>
          <Button variant="ghost" onClick={onClose}>إلغاء</Button>
          {changes > 0 && (
            <Button variant="ghost" onClick={() => set({ overrides: {} })}>إرجاع صلاحيات الدور ({changes} تعديل)</Button>
          )}
        </>
      }
    >
      <form className="form-grid" onKeyDown={(event) => enter_runs(submit)(event)} onSubmit={(event) => event.preventDefault()}>
        <Field label="الاسم الكامل" htmlFor={`${ids}-name`} error={errors.full_name}>
          <TextInput id={`${ids}-name`} autoFocus value={draft.full_name} onChange={(event) => set({ full_name: event.target.value })} />
        </Field>
        <Field label="اسم المستخدم" htmlFor={`${ids}-user`} hint="للدخول إلى البرنامج، بالحروف الإنجليزية." error={errors.username}>
          <TextInput id={`${ids}-user`} ltr autoComplete="off" spellCheck={false} value={draft.username} onChange={(event) => set({ username: event.target.value })} />
        </Field>
        {is_new && (
          <>
            <Field label="كلمة المرور" htmlFor={`${ids}-pw`} hint="8 أحرف على الأقل." error={errors.password}>
              <TextInput id={`${ids}-pw`} ltr type="password" autoComplete="new-password" value={draft.password} onChange={(event) => set({ password: event.target.value })} />
            </Field>
            <Field label="تأكيد كلمة المرور" htmlFor={`${ids}-pw2`} error={errors.confirm}>
              <TextInput id={`${ids}-pw2`} ltr type="password" autoComplete="new-password" value={confirm} onChange={(event) => set_confirm(event.target.value)} />
            </Field>
          </>
        )}
        <Field label="الدور" className="span-2" error={errors.role}>
          <div className="roles" role="group" aria-label="الدور">
            {catalog.roles.map((role) => (
              <button
                key={role.role}
                type="button"
                className="role-card"
                aria-pressed={role.role === draft.role}
                // A role brings its own permissions: the person's changes go with the old role.
                onClick={() => set({ role: role.role, overrides: {} })}
              >
                <b>{role.label}</b>
                <small>{role.description}</small>
              </button>
            ))}
          </div>
        </Field>
        {!is_new && (
          <Field label="الحالة" className="span-2" hint="المستخدم الموقوف لا يستطيع الدخول، ويبقى اسمه على ما سجّله.">
            <SegmentedControl<"active" | "disabled">
              label="الحالة"
              options={[
                { value: "active", label: "نشط" },
                { value: "disabled", label: "موقوف" },
              ]}
              value={draft.status}
              onChange={(status) => set({ status })}
            />
          </Field>
        )}
        <section className="perms span-2" aria-label="الصلاحيات">
          <div className="perms__head">
            <b>الصلاحيات</b>
            <span className="muted">{count_enabled_permissions(held.size)}</span>
          </div>
          {catalog.groups.map((group) => (
            <PermissionGroupBlock
              key={group.key}
              group={group}
              role={draft.role}
              held={held}
              overrides={draft.overrides}
              expanded={expanded === group.key}
              onExpand={() => set_expanded((current) => (current === group.key ? null : group.key))}
              onSet={(keys, value) => set({ overrides: set_keys(catalog, draft.role, draft.overrides, keys, value) })}
            />
          ))}
          {draft.role === "manager" && <p className="perms__note muted">مدير النظام يملك كل الصلاحيات دائماً.</p>}
        </section>
      </form>
    </Dialog>
  );
}

interface GroupBlockProps {
  group: PermissionGroup;
  role: Role;
  held: ReadonlySet<PermissionKey>;
  overrides: Overrides;
  expanded: boolean;
  onExpand: () => void;
  onSet: (keys: readonly PermissionKey[], value: boolean) => void;
}

function PermissionGroupBlock({ group, role, held, overrides, expanded, onExpand, onSet }: GroupBlockProps) {
  const ids = useId();
  const state = group_state(group, role, held);
  const manager = role === "manager";
  return (
    <div className={join_classes("perm-group", expanded && "perm-group--open")}>
      <div className="perm-group__row">
        <label>
          <input
            type="checkbox"
            checked={state.checked}
            disabled={manager}
            ref={(box) => {
              if (box) box.indeterminate = state.indeterminate;
            }}
            onChange={(event) => onSet(eligible_keys(group, role), event.target.checked)}
          />
          <b>{group.label}</b>
        </label>
        <button
          type="button"
          className="perm-group__toggle"
          aria-label={`${group.label}: ${state.on} من ${state.total}`}
          aria-expanded={expanded}
          aria-controls={`${ids}-list`}
          onClick={onExpand}
        >
          <span className="num">{state.on}/{state.total}</span>
          <ChevronDown aria-hidden="true" />
        </button>
      </div>
      {expanded && (
        <ul className="perm-group__list" id={`${ids}-list`}>
          {group.permissions.map((entry) => {
            const locked = !manager && entry.manager_only === true;
            return (
              <li key={entry.key}>
                <label>
                  <input
                    type="checkbox"
                    checked={locked ? false : held.has(entry.key)}
                    disabled={manager || entry.manager_only === true}
                    onChange={(event) => onSet([entry.key], event.target.checked)}
                  />
                  <span>
                    {entry.label}
                    {entry.key in overrides && <span className="perm-changed"> · معدّلة لهذا الشخص</span>}
                    {(entry.needs_approval || entry.manager_only) && (
                      <span className="perm-lock">
                        <Lock aria-hidden="true" />
                        {entry.hint}
                      </span>
                    )}
                  </span>
                </label>
              </li>
            );
          })}
        </ul>
      )}
    </div>
  );
}
