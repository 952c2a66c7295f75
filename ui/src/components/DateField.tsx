// The page's own date field: the day typed and shown day first (DD/MM/YYYY) in every engine, and a
// calendar that opens from its button. The engine's date control is not used: it writes the month
// first in some engines and speaks English in others.
import { lazy, Suspense, useEffect, useId, useRef, useState } from "react";
import { CalendarDays } from "lucide-react";
import { date_range_problem, DATE_PROBLEM_TEXT, format_day_first, is_iso_date, parse_day_first } from "../lib/date_text";
import { center_today } from "../lib/format";
import { WordedField, type WordedFieldProps } from "./forms";

const Calendar = lazy(() => import("./Calendar"));

export interface DateInputProps {
  /** The day as YYYY-MM-DD, or null for an empty field. */
  value: string | null | undefined;
  /** The day, or null while the field is empty or wrong; then the words of what is wrong. */
  onChange: (value: string | null, problem: string | null) => void;
  id?: string;
  autoFocus?: boolean;
  invalid?: boolean;
  /** An empty field is a mistake ("اكتب التاريخ."). */
  required?: boolean;
  /** The earliest and latest days allowed, YYYY-MM-DD (the calendar offers no others). */
  min?: string;
  max?: string;
  "aria-label"?: string;
}

// The order of the parts in the empty field: each word stands where its digits go (the day at the
// left), held there by left-to-right marks, the first of which also sets the line's direction in
// engines that take it from the text.
const PLACEHOLDER = "\u200eيوم\u200e/\u200eشهر\u200e/\u200eسنة";

interface DateText {
  text: string;
  shown_problem: string | null;
  on_change: (typed: string) => void;
  on_blur: () => void;
  pick: (date: string) => void;
}

function problem_of(text: string, props: DateInputProps): { value: string | null; problem: string | null } {
  if (text.trim() === "") return { value: null, problem: props.required ? DATE_PROBLEM_TEXT.empty : null };
  const value = parse_day_first(text);
  if (value === null) return { value: null, problem: DATE_PROBLEM_TEXT.not_a_date };
  const outside = date_range_problem(value, props.min, props.max);
  return outside ? { value: null, problem: outside } : { value, problem: null };
}

/**
 * The text of a date field. Every keystroke reports the day (null while empty or wrong) with the
 * words of what is wrong; those words show once the field has been left, since a date is wrong until
 * it is typed out. A new day from the caller replaces the text; an echo of what was reported does not.
 */
function useDateText(props: DateInputProps): DateText {
  const [text, set_text] = useState(() => (props.value ? format_day_first(props.value) : ""));
  const [left, set_left] = useState(false);
  const last = useRef<string | null>(props.value ?? null);
  // The user emptied the field: a default the caller puts back shows once the field is left, not
  // under the next keystroke.
  const emptied = useRef(false);

  const incoming = props.value ?? null;
  useEffect(() => {
    if (incoming === last.current) return;
    last.current = incoming;
    if (emptied.current) return;
    set_text(incoming && is_iso_date(incoming) ? format_day_first(incoming) : "");
    set_left(false);
  }, [incoming]);

  const take = (typed: string) => {
    const reading = problem_of(typed, props);
    emptied.current = typed.trim() === "";
    set_text(typed);
    last.current = reading.value;
    props.onChange(reading.value, reading.problem);
  };
  const { problem } = problem_of(text, props);
  return {
    text,
    shown_problem: left ? problem : null,
    on_change: take,
    on_blur: () => {
      set_left(true);
      const value = parse_day_first(text) ?? (emptied.current ? incoming : null);
      if (emptied.current) last.current = incoming;
      emptied.current = false;
      if (value !== null) set_text(format_day_first(value));
    },
    pick: (date) => {
      take(format_day_first(date));
      set_left(true);
    },
  };
}

const has_popover = () => typeof HTMLElement !== "undefined" && typeof HTMLElement.prototype.showPopover === "function";

function DateBox({ date, props, invalid }: { date: DateText; props: DateInputProps; invalid: boolean }) {
  const [open, set_open] = useState(false);
  const pop = useRef<HTMLDivElement>(null);
  const box = useRef<HTMLDivElement>(null);
  const input = useRef<HTMLInputElement>(null);
  const button = useRef<HTMLButtonElement>(null);
  const pop_id = useId();
  const chosen = parse_day_first(date.text);

  // The calendar is a popover of the top layer (above a dialog, outside its scrolling body), opened
  // and closed by the platform: its button toggles it, Escape or a click elsewhere closes it.
  useEffect(() => {
    const element = pop.current;
    if (!element) return;
    // A day picked or Escape sends the typing back to the field (the platform would leave the focus on
    // the calendar's button); a click elsewhere keeps the focus where it went.
    const toggled = (event: Event) => {
      const now_open = (event as ToggleEvent).newState === "open";
      set_open(now_open);
      const focus = document.activeElement;
      if (!now_open && (focus === null || focus === document.body || focus === button.current || element.contains(focus))) input.current?.focus();
    };
    element.addEventListener("toggle", toggled);
    return () => element.removeEventListener("toggle", toggled);
  }, []);

  // Under the field, or above it when there is no room below, its end edge on the field's; placed
  // again as its content arrives (the calendar is loaded on first use), changes height, or the window
  // changes size.
  useEffect(() => {
    const element = pop.current;
    const field = box.current;
    if (!open || !element || !field) return;
    const place = () => {
      const around = field.getBoundingClientRect();
      const size = element.getBoundingClientRect();
      const below = around.bottom + 6 + size.height <= window.innerHeight;
      element.style.top = `${below ? around.bottom + 6 : Math.max(8, around.top - 6 - size.height)}px`;
      element.style.left = `${Math.max(8, Math.min(around.right - size.width, window.innerWidth - size.width - 8))}px`;
    };
    place();
    window.addEventListener("resize", place);
    const watch = typeof ResizeObserver === "undefined" ? null : new ResizeObserver(place);
    watch?.observe(element);
    return () => {
      window.removeEventListener("resize", place);
      watch?.disconnect();
    };
  }, [open]);

  const show = (wanted: boolean) => {
    const element = pop.current;
    if (element && has_popover()) {
      if (wanted && !element.matches(":popover-open")) element.showPopover();
      if (!wanted && element.matches(":popover-open")) element.hidePopover();
    } else {
      set_open(wanted);
      if (!wanted) input.current?.focus();
    }
  };

  // Escape closes the calendar alone: caught before a dialog around the field takes it as its own
  // (WebKit would close both).
  useEffect(() => {
    if (!open) return;
    const escape = (event: KeyboardEvent) => {
      if (event.key !== "Escape") return;
      event.preventDefault();
      event.stopPropagation();
      show(false);
    };
    window.addEventListener("keydown", escape, true);
    return () => window.removeEventListener("keydown", escape, true);
  });

  return (
    <div className="zv-date" ref={box}>
      <input
        ref={input}
        id={props.id}
        aria-label={props["aria-label"]}
        className="zv-input"
        dir="ltr"
        inputMode="numeric"
        autoComplete="off"
        autoFocus={props.autoFocus}
        data-autofocus={props.autoFocus ? "" : undefined}
        placeholder={PLACEHOLDER}
        value={date.text}
        aria-invalid={invalid ? "true" : undefined}
        onChange={(event) => date.on_change(event.target.value)}
        onBlur={date.on_blur}
        onKeyDown={(event) => {
          if (event.altKey && event.key === "ArrowDown") {
            event.preventDefault();
            show(true);
          }
        }}
      />
      <button
        ref={button}
        type="button"
        className="zv-date__open"
        aria-label="اختر من التقويم"
        aria-haspopup="dialog"
        aria-expanded={open}
        popoverTarget={has_popover() ? pop_id : undefined}
        onClick={() => {
          if (!has_popover()) show(!open);
        }}
      >
        <CalendarDays aria-hidden="true" />
      </button>
      <div
        ref={pop}
        id={pop_id}
        className="zv-date__pop"
        popover={has_popover() ? "auto" : undefined}
        role="dialog"
        aria-label="التقويم"
        hidden={!has_popover() && !open}
      >
        {open && (
          <Suspense fallback={<div className="zv-date__loading" />}>
            <Calendar
              chosen={chosen}
              today={center_today()}
              min={props.min}
              max={props.max}
              on_pick={(day) => {
                date.pick(day);
                show(false);
              }}
            />
          </Suspense>
        )}
      </div>
    </div>
  );
}

/** A bare date field (no label or message line), marked invalid while its text is wrong. */
export function DateInput(props: DateInputProps) {
  const date = useDateText(props);
  return <DateBox date={date} props={props} invalid={Boolean(props.invalid || date.shown_problem)} />;
}

export interface DateFieldProps extends Omit<DateInputProps, "invalid">, WordedFieldProps {}

/** A labelled date field that says under it what is wrong with the typed day. */
export function DateField({ label, hint, error, optional, className, ...props }: DateFieldProps) {
  const date = useDateText(props);
  return (
    <WordedField
      frame={{ label, hint, error, optional, className }}
      id={props.id}
      own={date.shown_problem}
      control={(invalid) => <DateBox date={date} props={props} invalid={invalid} />}
    />
  );
}
