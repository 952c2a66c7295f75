// Form pieces: the labelled field, text input, select and the money field with its words.
import { useEffect, useRef, useState, type InputHTMLAttributes, type KeyboardEvent, type ReactNode, type SelectHTMLAttributes } from "react";
import { format_money, join_classes, parse_money } from "../lib/format";
import { is_unfinished, MONEY_PROBLEM_TEXT, read_money, type MoneyRules } from "../lib/money";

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
  /** The amount in dirhams, or null while the text is empty or wrong; then the words of what is wrong. */
  onChange: (value: number | null, problem: string | null) => void;
  id?: string;
  autoFocus?: boolean;
  invalid?: boolean;
  placeholder?: string;
  /** An empty field is a mistake ("اكتب المبلغ."); otherwise empty means no amount. */
  required?: boolean;
  /** Zero is an amount here; otherwise it is a mistake ("اكتب مبلغاً أكبر من صفر."). */
  allowZero?: boolean;
  "aria-label"?: string;
  "aria-describedby"?: string;
}

const money_text = (value: number | null | undefined) => (value == null ? "" : format_money(value));

interface MoneyText {
  text: string;
  /** The words of what is wrong, once they are worth showing. */
  shown_problem: string | null;
  on_change: (typed: string) => void;
  on_blur: () => void;
}

/**
 * The text of a money field and what is wrong with it. Every keystroke reports the amount (null while
 * empty or wrong) with the problem's words; mistakes that typing cannot mend (a letter, a sign, a
 * fourth decimal, too large) show at once, an empty or zero field only once it has been left. A new
 * value from the caller replaces the text, while an echo of what the field reported leaves the
 * typing alone. A value the caller sets is shown with the words of what is wrong with it, if anything,
 * but not reported back: keeping its own values within the rules is the caller's part.
 */
function useMoneyText({ value, onChange, required, allowZero }: MoneyInputProps): MoneyText {
  const rules: MoneyRules = { required, allow_zero: allowZero };
  const [text, set_text] = useState(() => money_text(value));
  const [left, set_left] = useState(false);
  const edited = useRef(false);
  const last = useRef<number | null>(value ?? null);

  useEffect(() => {
    const incoming = value ?? null;
    if (incoming === last.current) return;
    last.current = incoming;
    set_text(money_text(incoming));
    edited.current = false;
    set_left(incoming !== null);
  }, [value]);

  const { problem } = read_money(text, rules);
  const shown = problem !== null && (left || !is_unfinished(problem));
  return {
    text,
    shown_problem: shown ? MONEY_PROBLEM_TEXT[problem] : null,
    on_change: (typed) => {
      const reading = read_money(typed, rules);
      set_text(typed);
      edited.current = true;
      last.current = reading.value;
      onChange(reading.value, reading.problem && MONEY_PROBLEM_TEXT[reading.problem]);
    },
    on_blur: () => {
      if (edited.current) set_left(true);
      const parsed = parse_money(text);
      if (parsed !== null) set_text(format_money(parsed));
    },
  };
}

function MoneyBox({ money, props, invalid }: { money: MoneyText; props: MoneyInputProps; invalid: boolean }) {
  const { id, autoFocus, placeholder = "0.000" } = props;
  return (
    <div className="zv-money">
      <input
        aria-label={props["aria-label"]}
        aria-describedby={props["aria-describedby"]}
        id={id}
        className="zv-input"
        inputMode="decimal"
        autoComplete="off"
        autoFocus={autoFocus}
        data-autofocus={autoFocus ? "" : undefined}
        placeholder={placeholder}
        value={money.text}
        aria-invalid={invalid ? "true" : undefined}
        onChange={(event) => money.on_change(event.target.value)}
        onBlur={money.on_blur}
      />
      <span className="zv-money__unit">د.ل</span>
    </div>
  );
}

/**
 * A bare money field (no label or message line): marked invalid while its text is wrong or the
 * caller says so. Forms use `MoneyField`, which also says what is wrong under it.
 */
export function MoneyInput(props: MoneyInputProps) {
  const money = useMoneyText(props);
  return <MoneyBox money={money} props={props} invalid={Boolean(props.invalid || money.shown_problem)} />;
}

/** The labelled row around a control that has words of its own about what is typed in it. */
export interface WordedFieldProps {
  label: ReactNode;
  hint?: ReactNode;
  /** The caller's message (a refusal, a form rule); the control's own words come first. */
  error?: ReactNode;
  /** Shows "(اختياري)" after the label. */
  optional?: boolean;
  className?: string;
}

/** A `Field` whose control's own words (while its text is wrong) stand before the caller's error. */
export function WordedField({
  frame, id, own, control,
}: { frame: WordedFieldProps; id?: string; own: string | null; control: (invalid: boolean) => ReactNode }) {
  const message = own ?? frame.error;
  return (
    <Field label={frame.label} hint={frame.hint} error={message} optional={frame.optional} htmlFor={id} className={frame.className}>
      {control(Boolean(message))}
    </Field>
  );
}

export interface MoneyFieldProps extends Omit<MoneyInputProps, "invalid">, WordedFieldProps {}

/** A labelled money field that says under it, in words, what is wrong with the amount. */
export function MoneyField({ label, hint, error, optional, className, ...props }: MoneyFieldProps) {
  const money = useMoneyText(props);
  return (
    <WordedField
      frame={{ label, hint, error, optional, className }}
      id={props.id}
      own={money.shown_problem}
      control={(invalid) => <MoneyBox money={money} props={props} invalid={invalid} />}
    />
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
