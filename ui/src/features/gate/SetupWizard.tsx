// The first-run wizard: the centre's identity, the manager's account, then a check of the computer.
// Steps only move forward.
import { useEffect, useId, useState, type FormEvent } from "react";
import { useQuery } from "@tanstack/react-query";
import {
  ArrowLeft, CircleAlert, CircleCheck, FolderArchive, HardDrive, Monitor, Printer, RefreshCw, type LucideIcon,
} from "lucide-react";
import { Button, CenterIdentityForm, enter_runs, Field, Logo, Stepper, TextInput, type CenterIdentityValue } from "../../components";
import { accent_check, DEFAULT_ACCENT } from "../../lib/accent";
import { useBackend } from "../../lib/backend";
import { PRODUCT_NAME } from "../../lib/brand";
import { format_phone, parse_phone } from "../../lib/format";
import { useFocusOnMount } from "../../lib/focus";
import { NEVER_FRESH, query_keys } from "../../lib/query";
import { useAppInfo, TAG_LINE } from "./GateFrame";
import type { CenterProfile, CenterUpdate, ManagerInput } from "../../lib/types";
import { useWrite } from "../../lib/write";
import { check_summary, evaluate_system_check, type CheckRow, type TextPiece } from "./system_check";

export const SETUP_STEPS = ["هوية المركز", "حساب المدير", "فحص الجهاز"] as const;

export function SetupWizard({ begun, done }: { begun: () => void; done: () => void }) {
  const { data: info } = useAppInfo();
  const [step, set_step] = useState(0);

  // Called once, when the wizard is first shown (the gate's action never changes).
  useEffect(() => begun(), [begun]);

  return (
    <div className="setup">
      <aside className="setup__side">
        <div className="setup__logo">
          <Logo tone="dark" className="setup__mark" title={null} />
          <b>{PRODUCT_NAME}</b>
        </div>
        <p>{TAG_LINE}</p>
        {info?.version && <small className="num">الإصدار {info.version}</small>}
      </aside>
      <main className="setup__main">
        <Stepper steps={SETUP_STEPS} current={step} />
        {step === 0 && <CenterIdentityStep default_name={info?.center_name ?? ""} saved={() => set_step(1)} />}
        {step === 1 && <ManagerAccountStep created={() => set_step(2)} />}
        {step === 2 && <DeviceCheckStep finish={done} />}
      </main>
    </div>
  );
}

// The logo refusal names its field "logo"; "logo_data_url" (the patch key) is taken the same way.
const IDENTITY_FIELDS = ["name", "city", "phones", "accent_primary", "logo", "logo_data_url"] as const;
type IdentityField = (typeof IDENTITY_FIELDS)[number];

const DEFAULT_CITY = "طرابلس";

/** What the identity step starts from: the stored centre when there is one (a reload mid-way). */
export interface IdentityStart {
  identity: CenterIdentityValue;
  city: string;
  phone: string;
  /** Stored numbers after the first, which the step does not show; saving keeps them. */
  more_phones: string[];
}

export function identity_start(stored: CenterProfile | null | undefined, default_name: string): IdentityStart {
  if (!stored) {
    return { identity: { name: default_name, accent_primary: DEFAULT_ACCENT }, city: DEFAULT_CITY, phone: "", more_phones: [] };
  }
  const identity: CenterIdentityValue = { name: stored.name || default_name, accent_primary: stored.accent_primary || DEFAULT_ACCENT };
  if (stored.logo_data_url) identity.logo_data_url = stored.logo_data_url;
  const [first_phone, ...more_phones] = stored.phones ?? [];
  return { identity, city: stored.city || DEFAULT_CITY, phone: first_phone ? format_phone(first_phone) : "", more_phones };
}

function CenterIdentityStep({ default_name, saved }: { default_name: string; saved: () => void }) {
  const backend = useBackend();
  // The centre may already be stored (the page was reloaded after this step): start from it, so
  // that pressing "التالي" again does not overwrite it with the defaults.
  const stored = useQuery({
    queryKey: query_keys.setup_center(),
    queryFn: () => backend.storedCenter(),
    staleTime: NEVER_FRESH,
    gcTime: 0,
  });
  // The read answers at once on this machine; the step is drawn when it has answered (a failed
  // read starts from the defaults), so that its fields never change under the user's typing.
  if (stored.status === "pending") return <section className="setup__card setup__card--wide" aria-busy="true" />;
  return <CenterIdentityEditor start={identity_start(stored.data, default_name)} default_name={default_name} saved={saved} />;
}

function CenterIdentityEditor({ start, default_name, saved }: { start: IdentityStart; default_name: string; saved: () => void }) {
  const ids = useId();
  const [identity, set_identity] = useState<CenterIdentityValue>(start.identity);
  const [city, set_city] = useState(start.city);
  const [phone, set_phone] = useState(start.phone);
  // A refusal naming a field stands under it; any other stands on the form's own line.
  const save = useWrite({
    write: "center_save",
    send: (backend, update: CenterUpdate) => backend.updateCenter(update),
    fields: IDENTITY_FIELDS,
    line: true,
    on_success: saved,
  });
  const errors: Partial<Record<IdentityField, string>> = save.field_errors;
  const busy = save.pending;

  // The centre's stored name may arrive after the step is shown: the empty name takes it.
  const [named_from, set_named_from] = useState(default_name);
  if (default_name !== named_from) {
    set_named_from(default_name);
    if (default_name && identity.name === "") set_identity({ ...identity, name: default_name });
  }

  const accent_ok = accent_check(identity.accent_primary).ok;

  // A field's error goes as soon as that field changes; the others stay until the next press.
  const change_identity = (next: CenterIdentityValue) => {
    if (next.name !== identity.name) save.clear_field("name");
    if (next.accent_primary !== identity.accent_primary) save.clear_field("accent_primary");
    if (next.logo_data_url !== identity.logo_data_url) {
      save.clear_field("logo");
      save.clear_field("logo_data_url");
    }
    set_identity(next);
  };

  const next = (event?: FormEvent) => {
    event?.preventDefault();
    if (!accent_ok || busy) return;
    const found: Partial<Record<IdentityField, string>> = {};
    const name = identity.name.trim();
    const trimmed_city = city.trim();
    const parsed_phone = phone.trim() === "" ? null : parse_phone(phone);
    if (name.length < 3) found.name = "اكتب اسم المركز.";
    if (trimmed_city.length < 2) found.city = "اكتب المدينة.";
    if (phone.trim() !== "" && !parsed_phone) found.phones = "رقم الهاتف غير صحيح. مثال: 0912345678";
    save.set_field_errors(found);
    if (Object.keys(found).length > 0) return;
    save.submit({
      name,
      logo_data_url: identity.logo_data_url,
      accent_primary: identity.accent_primary,
      city: trimmed_city,
      phones: parsed_phone ? [parsed_phone, ...start.more_phones] : start.more_phones,
    });
  };

  const line = save.line_error ?? errors.accent_primary ?? errors.logo ?? errors.logo_data_url;
  return (
    <>
      <section className="setup__card setup__card--wide">
        <h1>هوية المركز</h1>
        <p className="muted">اسم مركزك وشعاره ولونه يظهرون في البرنامج وعلى الإيصالات. يمكنك تغييرها لاحقاً من الإعدادات.</p>
        <form onSubmit={next} onKeyDown={enter_runs(() => void next())} id={`${ids}-form`} autoComplete="off" aria-label="هوية المركز">
          <CenterIdentityForm value={identity} onChange={change_identity} nameError={errors.name} autoFocus />
          <div className="form-grid setup__contact">
            <Field label="المدينة" htmlFor={`${ids}-city`} error={errors.city}>
              <TextInput
                id={`${ids}-city`}
                autoComplete="off"
                aria-invalid={errors.city ? "true" : undefined}
                value={city}
                onChange={(event) => {
                  set_city(event.target.value);
                  save.clear_field("city");
                }}
              />
            </Field>
            <Field label="هاتف المركز" optional htmlFor={`${ids}-phone`} hint="يُطبع على الإيصالات." error={errors.phones}>
              <TextInput
                id={`${ids}-phone`}
                ltr
                inputMode="tel"
                autoComplete="off"
                placeholder="0912345678"
                aria-invalid={errors.phones ? "true" : undefined}
                value={phone}
                onChange={(event) => {
                  set_phone(event.target.value);
                  save.clear_field("phones");
                }}
              />
            </Field>
          </div>
          {line && <div className="zv-field__error" role="alert">{line}</div>}
        </form>
      </section>
      <div className="setup__nav">
        <Button type="submit" form={`${ids}-form`} variant="primary" size="lg" busy={busy} disabled={!accent_ok} iconAfter={<ArrowLeft aria-hidden="true" />}>
          التالي
        </Button>
      </div>
    </>
  );
}

const USERNAME_SHAPE = /^[A-Za-z0-9._-]{3,}$/;

/** The live checks of the manager form, each shown once its field is not empty. */
export function manager_checks(username: string, password: string, confirm: string) {
  return {
    username: username !== "" && !USERNAME_SHAPE.test(username) ? "حروف إنجليزية وأرقام فقط، 3 على الأقل." : undefined,
    password: password !== "" && password.length < 8 ? "8 أحرف على الأقل." : undefined,
    confirm: confirm !== "" && confirm !== password ? "كلمتا المرور غير متطابقتين." : undefined,
  };
}

function ManagerAccountStep({ created }: { created: () => void }) {
  const ids = useId();
  const [full_name, set_full_name] = useState("");
  const [username, set_username] = useState("");
  const [password, set_password] = useState("");
  const [confirm, set_confirm] = useState("");
  // Every refusal of the creation stands under the confirmation field (first-run setup names none).
  const create_manager = useWrite({
    write: "setup_create_manager",
    send: (backend, input: ManagerInput) => backend.createFirstManager(input),
    line: true,
    fallback: "تعذّر إنشاء الحساب.",
    on_success: created,
  });
  const failure = create_manager.line_error;
  const busy = create_manager.pending;

  const checks = manager_checks(username, password, confirm);
  const ready =
    full_name.trim() !== "" && username !== "" && password !== "" && confirm !== "" &&
    !checks.username && !checks.password && !checks.confirm;

  const create = (event?: FormEvent) => {
    event?.preventDefault();
    if (!ready || busy) return;
    create_manager.submit({ full_name: full_name.trim(), username: username.trim(), password });
  };

  return (
    <>
      <section className="setup__card">
        <h1>حساب المدير</h1>
        <p className="muted">
          المدير يوافق على الخصومات والإلغاءات، ويضيف الموظفين ويحدد صلاحياتهم. احفظ اسم المستخدم وكلمة المرور في مكان آمن.
        </p>
        <form className="form-grid" id={`${ids}-form`} onSubmit={create} onKeyDown={enter_runs(() => void create())} autoComplete="off" aria-label="حساب المدير">
          <Field label="الاسم الكامل" htmlFor={`${ids}-name`} className="span-2">
            <TextInput id={`${ids}-name`} autoFocus autoComplete="off" value={full_name} onChange={(event) => set_full_name(event.target.value)} />
          </Field>
          <Field label="اسم المستخدم" htmlFor={`${ids}-user`} hint="بالحروف الإنجليزية، مثل admin" error={checks.username}>
            <TextInput
              id={`${ids}-user`}
              ltr
              autoComplete="off"
              autoCapitalize="off"
              spellCheck={false}
              aria-invalid={checks.username ? "true" : undefined}
              value={username}
              onChange={(event) => set_username(event.target.value)}
            />
          </Field>
          <div />
          <Field label="كلمة المرور" htmlFor={`${ids}-password`} error={checks.password}>
            <TextInput
              id={`${ids}-password`}
              ltr
              type="password"
              autoComplete="new-password"
              aria-invalid={checks.password ? "true" : undefined}
              value={password}
              onChange={(event) => set_password(event.target.value)}
            />
          </Field>
          <Field label="تأكيد كلمة المرور" htmlFor={`${ids}-confirm`} error={checks.confirm ?? failure ?? undefined}>
            <TextInput
              id={`${ids}-confirm`}
              ltr
              type="password"
              autoComplete="new-password"
              aria-invalid={checks.confirm || failure ? "true" : undefined}
              value={confirm}
              onChange={(event) => {
                set_confirm(event.target.value);
                // The creation failure stands on this field; typing here is the answer to it.
                create_manager.clear();
              }}
            />
          </Field>
        </form>
      </section>
      <div className="setup__nav">
        <Button type="submit" form={`${ids}-form`} variant="primary" size="lg" busy={busy} disabled={!ready} iconAfter={<ArrowLeft aria-hidden="true" />}>
          إنشاء الحساب
        </Button>
      </div>
    </>
  );
}

const CHECK_ICONS: Record<CheckRow["key"], LucideIcon> = {
  printer: Printer,
  disk: HardDrive,
  backup: FolderArchive,
  screen: Monitor,
};

function current_screen() {
  return { width: window.screen.width, height: window.screen.height, pixel_ratio: window.devicePixelRatio || 1 };
}

function DeviceCheckStep({ finish }: { finish: () => void }) {
  const backend = useBackend();
  const heading = useFocusOnMount<HTMLHeadingElement>();
  const check = useQuery({
    queryKey: query_keys.system_check(),
    queryFn: () => backend.systemCheck(),
    staleTime: NEVER_FRESH,
  });
  // Once a check has failed, a new attempt keeps the failure line until it answers.
  const failed = check.status === "error" || (check.status === "pending" && check.errorUpdateCount > 0);
  const first_pending = check.status === "pending" && !failed;
  const rows = check.data ? evaluate_system_check(check.data, current_screen()) : [];

  return (
    <>
      <section className="setup__card">
        <h1 ref={heading} tabIndex={-1}>فحص الجهاز</h1>
        <p className="muted">نتحقق من أن هذا الجهاز جاهز. لا شيء هنا يمنعك من البدء؛ ما يحتاج انتباهاً يمكن إصلاحه لاحقاً.</p>
        {first_pending ? (
          <ul className="checks" aria-busy="true">
            {[0, 1, 2, 3, 4].map((i) => <li key={i} className="check check--skeleton" />)}
          </ul>
        ) : failed ? (
          <div className="zv-field__error" role="alert">تعذّر الفحص. يمكنك البدء والفحص لاحقاً.</div>
        ) : (
          <>
            <ul className="checks" aria-label="فحص الجهاز">
              {rows.map((row) => <CheckItem key={row.key} row={row} />)}
            </ul>
            <p className="checks__sum">{check_summary(rows)}</p>
          </>
        )}
      </section>
      <div className="setup__nav">
        <Button variant="primary" size="lg" onClick={finish} iconAfter={<ArrowLeft aria-hidden="true" />}>
          ابدأ استخدام زُوفُو
        </Button>
        <Button
          variant="ghost"
          busy={check.isFetching && !first_pending}
          iconAfter={<RefreshCw aria-hidden="true" />}
          onClick={() => void check.refetch()}
        >
          إعادة الفحص
        </Button>
      </div>
    </>
  );
}

function Pieces({ text }: { text: TextPiece[] }) {
  return (
    <>
      {text.map((piece, i) => (typeof piece === "string" ? piece : <bdi key={i} dir="ltr" className="num">{piece.ltr}</bdi>))}
    </>
  );
}

function CheckItem({ row }: { row: CheckRow }) {
  const Icon = CHECK_ICONS[row.key];
  return (
    <li className="check" data-tone={row.tone}>
      <span className="check__icon" aria-hidden="true"><Icon /></span>
      <div>
        <b>{row.title}</b>
        <p><Pieces text={row.text} /></p>
      </div>
      <span className="check__state">
        {row.tone === "ok" ? <CircleCheck role="img" aria-label="سليم" /> : <CircleAlert role="img" aria-label="يحتاج انتباه" />}
      </span>
    </li>
  );
}
