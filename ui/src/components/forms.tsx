// Form pieces: the labelled field, text input, select and the money field.
import { useEffect, useRef, useState, type InputHTMLAttributes, type KeyboardEvent, type ReactNode, type SelectHTMLAttributes } from "react";
import { format_money, join_classes, parse_money } from "../lib/format";

export interface FieldProps {
  label: ReactNode;
  optional?: boolean;
  hint?: ReactNode;
  error?: ReactNode;
  htmlFor?: string;
  className?: string;
  children: ReactNode;
}

/** Label, control, then the error (announced) or else the hint; never both. */
export function Field({ label, optional, hint, error, htmlFor, className, children }: FieldProps) {
  return (
    <div className={join_classes("zv-field", className)}>
      <label className="zv-field__label" htmlFor={htmlFor}>
        {label}
        {optional && <> <em>(اختياري)</em></>}
      </label>
      {children}
      {error ? (
        <div className="zv-field__error" role="alert">{error}</div>
      ) : hint ? (
        <div className="zv-field__hint">{hint}</div>
      ) : null}
    </div>
  );
}

export interface TextInputProps extends InputHTMLAttributes<HTMLInputElement> {
  ltr?: boolean;
}

export function TextInput({ ltr, className, autoFocus, ...rest }: TextInputProps) {
  return (
    <input
      {...rest}
      autoFocus={autoFocus}
      data-autofocus={autoFocus ? "" : undefined}
      className={join_classes("zv-input", ltr && "zv-input--ltr", className)}
    />
  );
}

export interface SelectOption {
  value: string;
  label: string;
}

export interface SelectProps extends SelectHTMLAttributes<HTMLSelectElement> {
  options: readonly SelectOption[];
}

export function Select({ options, className, ...rest }: SelectProps) {
  return (
    <select {...rest} className={join_classes("zv-select", className)}>
      {options.map((option) => (
        <option key={option.value} value={option.value}>{option.label}</option>
      ))}
    </select>
  );
}

export interface MoneyInputProps {
  value: number | null | undefined;
  onChange: (value: number | null) => void;
  id?: string;
  autoFocus?: boolean;
  invalid?: boolean;
  placeholder?: string;
  "aria-label"?: string;
  "aria-describedby"?: string;
}

const money_text = (value: number | null | undefined) => (value == null ? "" : format_money(value));

/**
 * A money field: every keystroke reports the typed amount in dirhams (null while empty or
 * unreadable); leaving the field writes a readable amount out in full; a new value from the caller
 * replaces the text, while an echo of what the field reported leaves the typing alone.
 */
export function MoneyInput({ value, onChange, id, autoFocus, invalid, placeholder = "0.000", ...aria }: MoneyInputProps) {
  const [text, set_text] = useState(() => money_text(value));
  const last = useRef<number | null>(value ?? null);

  useEffect(() => {
    const incoming = value ?? null;
    if (incoming !== last.current) {
      last.current = incoming;
      set_text(money_text(incoming));
    }
  }, [value]);

  const unreadable = text.trim() !== "" && parse_money(text) === null;
  return (
    <div className="zv-money">
      <input
        {...aria}
        id={id}
        className="zv-input"
        inputMode="decimal"
        autoComplete="off"
        autoFocus={autoFocus}
        data-autofocus={autoFocus ? "" : undefined}
        placeholder={placeholder}
        value={text}
        aria-invalid={invalid || unreadable ? "true" : undefined}
        onChange={(event) => {
          const typed = event.target.value;
          const parsed = parse_money(typed);
          set_text(typed);
          last.current = parsed;
          onChange(parsed);
        }}
        onBlur={() => {
          const parsed = parse_money(text);
          if (parsed !== null) set_text(format_money(parsed));
        }}
      />
      <span className="zv-money__unit">د.ل</span>
    </div>
  );
}

const TEXT_INPUT_TYPES = new Set(["text", "password", "tel", "email", "search", "number", "url", ""]);

/**
 * Enter in a text field of the form runs its main action. The forms whose main button stands in a
 * dialog foot or a wizard footer rely on this rather than on each engine's implicit submission.
 */
export function enter_runs(action: () => void) {
  return (event: KeyboardEvent<HTMLFormElement>) => {
    const target = event.target as HTMLElement;
    if (event.key !== "Enter" || !(target instanceof HTMLInputElement) || !TEXT_INPUT_TYPES.has(target.type)) return;
    event.preventDefault();
    action();
  };
}
