// The settings screen: the centre's identity and contact details, printing and display, and billing
// policies, edited in one working copy and saved by one button; beside them the staff accounts and
// the activity log, each on its own tab.
import { useEffect, useId, useState } from "react";
import { useQueryClient } from "@tanstack/react-query";
import { Button, CenterIdentityForm, Field, SegmentedControl, Select, Tabs, TextInput, useToast, type CenterIdentityValue } from "../../components";
import { accent_check, apply_accent } from "../../lib/accent";
import { useBackend } from "../../lib/backend";
import { format_time } from "../../lib/format";
import type { PermissionKey } from "../../lib/permissions";
import { reads } from "../../lib/reads";
import { usePermission, useSession } from "../../lib/session";
import { set_time_format } from "../../lib/time_format";
import type { CenterUpdate, CenterView, ReceiptPaper, TimeFormat } from "../../lib/types";
import { useWrite } from "../../lib/write";
import { initial_filters, log_query_of } from "./activity";
import { ActivityLogView } from "./ActivityLogView";
import { change_set, copy_changed, with_first_phone } from "./settings_copy";
import { UsersPanel } from "./UsersPanel";

type SettingsTab = "center" | "printing" | "modules" | "staff" | "log";

const TABS: ReadonlyArray<{ value: SettingsTab; label: string; permission: PermissionKey }> = [
  { value: "center", label: "المركز والهوية", permission: "settings.center" },
  { value: "printing", label: "الطباعة", permission: "settings.center" },
  { value: "modules", label: "السياسات", permission: "settings.modules" },
  { value: "staff", label: "المستخدمون والصلاحيات", permission: "users.manage" },
  { value: "log", label: "سجل النشاط", permission: "log.view" },
];

type CenterTab = "center" | "printing" | "modules";
const is_center_tab = (tab: SettingsTab | undefined): tab is CenterTab => tab === "center" || tab === "printing" || tab === "modules";

/**
 * The activity log's first page (a short read) and its users, asked for as the screen opens when the
 * user may see the log, so that the tab shows its rows as soon as it is chosen.
 */
function useLogAhead(may_see: boolean) {
  const client = useQueryClient();
  const backend = useBackend();
  useEffect(() => {
    if (!may_see) return;
    void client.prefetchInfiniteQuery(reads.activity(backend, log_query_of(initial_filters())));
    void client.prefetchQuery(reads.activity_users(backend));
  }, [may_see, client, backend]);
}

export function SettingsScreen() {
  const can = usePermission();
  const toast = useToast();
  const { data: session } = useSession();
  const [chosen, set_chosen] = useState<SettingsTab | null>(null);
  const [copy, set_copy] = useState<CenterView | null>(null);
  // The working copy is taken from the first session that arrives and then lives with the screen.
  if (copy === null && session) set_copy(session.center);
  const visible = TABS.filter((tab) => can(tab.permission));
  const open = visible.find((tab) => tab.value === chosen)?.value ?? visible[0]?.value;
  useLogAhead(visible.some((tab) => tab.value === "log"));

  const save = useWrite({
    write: "center_save",
    // A clock format stored before a refused centre save still applies to the page.
    send: (backend, changes: CenterUpdate) => backend.updateCenter(changes, set_time_format),
    fields: ["name"],
    on_success: (saved) => {
      apply_accent(saved.accent_primary);
      set_time_format(saved.time_format);
      toast("تم حفظ الإعدادات.");
    },
  });
  const stored = session?.center;
  const can_save = stored !== undefined && copy !== null && copy_changed(stored, copy) && accent_check(copy.accent_primary).ok;

  if (copy === null) return <div className="page settings" />;
  return (
    <div className="page settings">
      <header className="page__head">
        <div>
          <h1>الإعدادات</h1>
          <p>تُطبَّق التغييرات على كل الأجهزة والمستندات الجديدة. المستندات القديمة تحتفظ بشكلها كما طُبعت.</p>
        </div>
        {is_center_tab(open) && (
          <div className="page__actions">
            <Button variant="primary" busy={save.pending} disabled={!can_save} onClick={() => stored && save.submit(change_set(stored, copy))}>
              حفظ التغييرات
            </Button>
          </div>
        )}
      </header>
      {open !== undefined && <Tabs<SettingsTab> tabs={visible} value={open} onChange={set_chosen} />}
      {open === "center" && (
        <CenterTab
          copy={copy}
          onChange={set_copy}
          nameError={save.field_errors.name}
          onIdentity={() => save.clear_field("name")}
        />
      )}
      {open === "printing" && <PrintingTab copy={copy} onChange={set_copy} />}
      {open === "modules" && <PoliciesTab copy={copy} onChange={set_copy} />}
      {open === "staff" && <UsersPanel />}
      {open === "log" && <ActivityLogView />}
    </div>
  );
}

interface TabProps {
  copy: CenterView;
  onChange: (copy: CenterView) => void;
}

function CenterTab({ copy, onChange, nameError, onIdentity }: TabProps & { nameError?: string; onIdentity: () => void }) {
  const ids = useId();
  const set = (patch: Partial<CenterView>) => onChange({ ...copy, ...patch });
  const identity: CenterIdentityValue = { name: copy.name, accent_primary: copy.accent_primary, logo_data_url: copy.logo_data_url };
  return (
    <>
      <CenterIdentityForm
        value={identity}
        nameError={nameError}
        onChange={(next) => {
          onIdentity();
          set({ name: next.name, accent_primary: next.accent_primary, logo_data_url: next.logo_data_url });
        }}
      />
      <div className="form-grid">
        <Field label="المدينة" htmlFor={`${ids}-city`}>
          <TextInput id={`${ids}-city`} value={copy.city} onChange={(event) => set({ city: event.target.value })} />
        </Field>
        <Field label="العنوان" optional htmlFor={`${ids}-address`}>
          <TextInput id={`${ids}-address`} value={copy.address ?? ""} onChange={(event) => set({ address: event.target.value })} />
        </Field>
        <Field label="هاتف المركز" htmlFor={`${ids}-phone`}>
          <TextInput
            id={`${ids}-phone`}
            ltr
            type="tel"
            value={copy.phones[0] ?? ""}
            onChange={(event) => set({ phones: with_first_phone(copy.phones, event.target.value) })}
          />
        </Field>
        <Field label="البريد الإلكتروني" optional htmlFor={`${ids}-email`}>
          <TextInput id={`${ids}-email`} ltr type="email" value={copy.email ?? ""} onChange={(event) => set({ email: event.target.value })} />
        </Field>
      </div>
    </>
  );
}

const PAPERS: ReadonlyArray<{ value: ReceiptPaper; label: string }> = [
  { value: "80mm", label: "حراري 80 مم" },
  { value: "58mm", label: "حراري 58 مم" },
  { value: "a4", label: "A4" },
];

function PrintingTab({ copy, onChange }: TabProps) {
  const ids = useId();
  const set = (patch: Partial<CenterView>) => onChange({ ...copy, ...patch });
  const formats: ReadonlyArray<{ value: TimeFormat; label: string }> = [
    { value: "24h", label: `24 ساعة (${format_time("16:30", "24h")})` },
    { value: "12h", label: `12 ساعة (${format_time("16:30", "12h")})` },
  ];
  return (
    <div className="form-grid">
      <Field label="ورق الإيصالات" hint="يمكن تغييره عند كل طباعة أيضاً.">
        <SegmentedControl<ReceiptPaper>
          label="ورق الإيصالات"
          options={PAPERS}
          value={copy.printers.receipt_paper}
          onChange={(receipt_paper) => set({ printers: { ...copy.printers, receipt_paper } })}
        />
      </Field>
      <Field label="عرض الوقت" hint="يُطبَّق على الجدول والإيصالات وكل الشاشات.">
        <SegmentedControl<TimeFormat> label="عرض الوقت" options={formats} value={copy.time_format ?? "24h"} onChange={(time_format) => set({ time_format })} />
      </Field>
      <Field label="عرض المبالغ">
        <SegmentedControl<"show" | "hide">
          label="عرض المبالغ"
          options={[
            { value: "show", label: "450.000" },
            { value: "hide", label: "450" },
          ]}
          value={copy.show_zero_decimals ? "hide" : "show"}
          onChange={(choice) => set({ show_zero_decimals: choice === "hide" })}
        />
      </Field>
      <Field label="نص أسفل الإيصال" optional htmlFor={`${ids}-footer`} className="span-2">
        <textarea
          id={`${ids}-footer`}
          className="zv-input"
          rows={3}
          value={copy.receipt_footer ?? ""}
          onChange={(event) => set({ receipt_footer: event.target.value })}
        />
      </Field>
    </div>
  );
}

const FIRST_MONTH = [
  { value: "full", label: "كاملة مهما كان يوم التسجيل" },
  { value: "prorate_days", label: "حسب الأيام المتبقية من الشهر" },
];

const REFUND_POLICIES = [
  { value: "ask", label: "يقرر المدير في كل حالة" },
  { value: "none", label: "لا استرجاع" },
  { value: "percent", label: "نسبة من المتبقي" },
  { value: "fixed", label: "مبلغ ثابت" },
];

function PoliciesTab({ copy, onChange }: TabProps) {
  const ids = useId();
  const set_billing = (patch: Partial<CenterView["billing"]>) => onChange({ ...copy, billing: { ...copy.billing, ...patch } });
  return (
    <div className="form-grid">
      <Field label="رسوم الشهر الأول في الدورات الشهرية" htmlFor={`${ids}-first`}>
        <Select id={`${ids}-first`} options={FIRST_MONTH} value={copy.billing.first_month_mode} onChange={(event) => set_billing({ first_month_mode: event.target.value })} />
      </Field>
      <Field label="الاسترجاع عند الانسحاب" htmlFor={`${ids}-refund`}>
        <Select
          id={`${ids}-refund`}
          options={REFUND_POLICIES}
          value={copy.billing.default_refund_policy}
          onChange={(event) => set_billing({ default_refund_policy: event.target.value })}
        />
      </Field>
    </div>
  );
}
