// Edits the centre's name, logo and accent colour, beside a live miniature of the application in
// the chosen colour. Saves nothing itself: it reports each change as a whole new value.
import { useId, useRef, useState, type CSSProperties } from "react";
import { AlertTriangle, Check, ImageUp, Trash2 } from "lucide-react";
import { accent_check } from "../lib/accent";
import { centre_mark_letter } from "../lib/brand";
import { Button } from "./Button";
import { Field, TextInput } from "./forms";
import { Frieze } from "./marks";

export interface CentreIdentityValue {
  name: string;
  accent_primary: string;
  logo_data_url?: string;
}

export const ACCENT_PRESETS: ReadonlyArray<{ colour: string; name: string }> = [
  { colour: "#a8231c", name: "أحمر غدامسي" },
  { colour: "#1f5f4a", name: "أخضر زيتوني" },
  { colour: "#1f4fa3", name: "أزرق" },
  { colour: "#0f6b78", name: "فيروزي" },
  { colour: "#6b2f73", name: "بنفسجي" },
  { colour: "#8a5a12", name: "نحاسي" },
  { colour: "#3a3f47", name: "رمادي فحمي" },
];

export const LOGO_MAX_BYTES = 524_288;
export const LOGO_TOO_LARGE = "حجم الشعار كبير. اختر صورة أصغر من 512 كيلوبايت.";

/** A colour input needs "#rrggbb"; "#abc" is written out in full, anything unreadable shows black. */
function colour_input_value(colour: string): string {
  const text = colour.trim().toLowerCase();
  if (/^#[0-9a-f]{6}$/.test(text)) return text;
  if (/^#[0-9a-f]{3}$/.test(text)) return "#" + [...text.slice(1)].map((c) => c + c).join("");
  return "#000000";
}

export interface CentreIdentityFormProps {
  value: CentreIdentityValue;
  onChange: (value: CentreIdentityValue) => void;
  nameError?: string | null;
}

export function CentreIdentityForm({ value, onChange, nameError }: CentreIdentityFormProps) {
  const ids = useId();
  const file_ref = useRef<HTMLInputElement>(null);
  const [logo_error, set_logo_error] = useState<string | null>(null);
  const verdict = accent_check(value.accent_primary);
  const chosen = value.accent_primary.trim().toLowerCase();

  const choose_file = (file: File | undefined) => {
    if (!file) return;
    if (file.size > LOGO_MAX_BYTES) {
      set_logo_error(LOGO_TOO_LARGE);
      return;
    }
    set_logo_error(null);
    const reader = new FileReader();
    reader.onload = () => {
      if (typeof reader.result === "string") onChange({ ...value, logo_data_url: reader.result });
    };
    reader.readAsDataURL(file);
  };

  const remove_logo = () => {
    const { logo_data_url: _removed, ...rest } = value;
    onChange(rest);
  };

  const preview_style = verdict.ok ? ({ "--zv-accent": value.accent_primary } as CSSProperties) : undefined;

  return (
    <div className="brand">
      <div className="brand__fields">
        <Field label="اسم المركز" htmlFor={`${ids}-name`} hint="يظهر في القائمة وعلى الإيصالات والسندات." error={nameError ?? undefined}>
          <TextInput
            id={`${ids}-name`}
            autoComplete="off"
            aria-invalid={nameError ? "true" : undefined}
            value={value.name}
            onChange={(event) => onChange({ ...value, name: event.target.value })}
          />
        </Field>
        <Field label="الشعار" optional hint="PNG أو JPG، ويفضَّل بخلفية شفافة." error={logo_error ?? undefined}>
          <div className="brand__logo">
            <div className="brand__logo-box">
              {value.logo_data_url ? <img src={value.logo_data_url} alt="شعار المركز" /> : <ImageUp aria-hidden="true" />}
            </div>
            <Button size="sm" onClick={() => file_ref.current?.click()}>
              {value.logo_data_url ? "تغيير الشعار" : "رفع شعار"}
            </Button>
            {value.logo_data_url && (
              <Button size="sm" variant="ghost" icon={<Trash2 aria-hidden="true" />} onClick={remove_logo}>
                إزالة
              </Button>
            )}
            <input
              ref={file_ref}
              type="file"
              hidden
              accept="image/png,image/jpeg,image/svg+xml"
              data-testid="logo-file"
              onChange={(event) => {
                choose_file(event.target.files?.[0]);
                event.target.value = "";
              }}
            />
          </div>
        </Field>
        <Field label="لون المركز" hint="يُستخدم للأزرار الرئيسية وعلامات الأقساط.">
          <div className="swatches" role="radiogroup" aria-label="لون المركز">
            {ACCENT_PRESETS.map((preset) => {
              const checked = chosen === preset.colour;
              return (
                <button
                  key={preset.colour}
                  type="button"
                  role="radio"
                  aria-checked={checked}
                  aria-label={preset.name}
                  title={preset.name}
                  className="swatch"
                  style={{ background: preset.colour }}
                  onClick={() => onChange({ ...value, accent_primary: preset.colour })}
                >
                  {checked && <Check aria-hidden="true" />}
                </button>
              );
            })}
            <label className="swatch swatch--custom" title="لون آخر">
              <input
                type="color"
                aria-label="لون مخصّص"
                value={colour_input_value(value.accent_primary)}
                onChange={(event) => onChange({ ...value, accent_primary: event.target.value })}
              />
              لون آخر
            </label>
          </div>
        </Field>
        {!verdict.ok && (
          <div className="brand__warn" role="alert">
            <AlertTriangle aria-hidden="true" />
            {verdict.reason}
          </div>
        )}
      </div>
      <div className="brand__preview" role="group" aria-label="معاينة" style={preview_style}>
        <div className="brand__preview-label">معاينة</div>
        <div className="mini">
          <div className="mini__rail">
            <div className="mini__brand">
              {value.logo_data_url ? (
                <img src={value.logo_data_url} alt="" />
              ) : (
                <span className="mini__mark">{centre_mark_letter(value.name)}</span>
              )}
              <b>{value.name || "اسم المركز"}</b>
            </div>
            <span className="mini__nav is-on" />
            <span className="mini__nav" />
            <span className="mini__nav" />
            <span className="mini__nav" />
          </div>
          <div className="mini__work">
            <span className="mini__line" />
            <span className="mini__line mini__line--short" />
            <Frieze states={["paid", "paid", "overdue", "due"]} />
            <span className="mini__btn">قبض دفعة</span>
          </div>
        </div>
      </div>
    </div>
  );
}
