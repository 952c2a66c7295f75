// Edits the centre's name, logo and accent colour, beside a live miniature of the application in
// the chosen colour. Saves nothing itself: it reports each change as a whole new value.
import { useEffect, useId, useRef, useState, type CSSProperties, type KeyboardEvent } from "react";
import { AlertTriangle, Check, ImageUp, Trash2 } from "lucide-react";
import { accent_check } from "../lib/accent";
import { center_mark_letter } from "../lib/brand";
import { image_decodes } from "../lib/image";
import { Button } from "./Button";
import { Field, TextInput } from "./forms";
import { Frieze } from "./marks";

export interface CenterIdentityValue {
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
export const LOGO_UNREADABLE = "تعذّرت قراءة الصورة. اختر ملف PNG أو JPG سليماً.";

/** A colour input needs "#rrggbb"; "#abc" is written out in full, anything unreadable shows black. */
function colour_input_value(colour: string): string {
  const text = colour.trim().toLowerCase();
  if (/^#[0-9a-f]{6}$/.test(text)) return text;
  if (/^#[0-9a-f]{3}$/.test(text)) return "#" + [...text.slice(1)].map((c) => c + c).join("");
  return "#000000";
}

export interface CenterIdentityFormProps {
  value: CenterIdentityValue;
  onChange: (value: CenterIdentityValue) => void;
  nameError?: string | null;
  /** The name field takes the focus when the form is first drawn (the wizard's first step). */
  autoFocus?: boolean;
}

/** Arrow keys in the swatch group, as a step through the presets; the page runs right to left. */
function swatch_step(key: string, rtl: boolean): number | "first" | "last" | null {
  switch (key) {
    case "ArrowDown": return 1;
    case "ArrowUp": return -1;
    case "ArrowLeft": return rtl ? 1 : -1;
    case "ArrowRight": return rtl ? -1 : 1;
    case "Home": return "first";
    case "End": return "last";
    default: return null;
  }
}

export function CenterIdentityForm({ value, onChange, nameError, autoFocus }: CenterIdentityFormProps) {
  const ids = useId();
  const file_ref = useRef<HTMLInputElement>(null);
  const swatch_refs = useRef<Array<HTMLButtonElement | null>>([]);
  // Only the newest chosen file may land: an older one that decodes later is dropped.
  const latest_file = useRef(0);
  // Reading and decoding a file takes a moment; the logo joins the value as it is by then.
  const latest_value = useRef(value);
  useEffect(() => {
    latest_value.current = value;
  });
  const [logo_error, set_logo_error] = useState<string | null>(null);
  const verdict = accent_check(value.accent_primary);
  const chosen = value.accent_primary.trim().toLowerCase();
  const checked_index = ACCENT_PRESETS.findIndex((preset) => preset.colour === chosen);
  // One Tab stop for the group: the checked swatch, or the first when the colour is a custom one.
  const tab_stop = checked_index < 0 ? 0 : checked_index;

  const choose_file = (file: File | undefined) => {
    if (!file) return;
    const ticket = ++latest_file.current;
    if (file.size > LOGO_MAX_BYTES) {
      set_logo_error(LOGO_TOO_LARGE);
      return;
    }
    const reader = new FileReader();
    reader.onload = async () => {
      if (typeof reader.result !== "string") return;
      const url = reader.result;
      // A file that only looks like an image would be stored and then drawn broken everywhere.
      const decodes = await image_decodes(url);
      if (ticket !== latest_file.current) return;
      if (!decodes) {
        set_logo_error(LOGO_UNREADABLE);
        return;
      }
      set_logo_error(null);
      onChange({ ...latest_value.current, logo_data_url: url });
    };
    reader.onerror = () => {
      if (ticket === latest_file.current) set_logo_error(LOGO_UNREADABLE);
    };
    reader.readAsDataURL(file);
  };

  const remove_logo = () => {
    const { logo_data_url: _removed, ...rest } = value;
    latest_file.current += 1;
    set_logo_error(null);
    onChange(rest);
  };

  const move_in_swatches = (event: KeyboardEvent<HTMLDivElement>) => {
    const from = swatch_refs.current.findIndex((button) => button === event.target);
    if (from < 0) return;
    const rtl = (event.currentTarget.closest("[dir]")?.getAttribute("dir") ?? "rtl") === "rtl";
    const step = swatch_step(event.key, rtl);
    if (step === null) return;
    event.preventDefault();
    const count = ACCENT_PRESETS.length;
    const to = step === "first" ? 0 : step === "last" ? count - 1 : (from + step + count) % count;
    onChange({ ...value, accent_primary: ACCENT_PRESETS[to].colour });
    swatch_refs.current[to]?.focus();
  };

  const preview_style = verdict.ok ? ({ "--zv-accent": value.accent_primary } as CSSProperties) : undefined;

  return (
    <div className="brand">
      <div className="brand__fields">
        <Field label="اسم المركز" htmlFor={`${ids}-name`} hint="يظهر في القائمة وعلى الإيصالات والسندات." error={nameError ?? undefined}>
          <TextInput
            id={`${ids}-name`}
            autoFocus={autoFocus}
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
          <div className="swatches" role="radiogroup" aria-label="لون المركز" onKeyDown={move_in_swatches}>
            {ACCENT_PRESETS.map((preset, index) => {
              const checked = chosen === preset.colour;
              return (
                <button
                  key={preset.colour}
                  ref={(button) => {
                    swatch_refs.current[index] = button;
                  }}
                  type="button"
                  role="radio"
                  aria-checked={checked}
                  tabIndex={index === tab_stop ? 0 : -1}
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
                <span className="mini__mark">{center_mark_letter(value.name)}</span>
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
