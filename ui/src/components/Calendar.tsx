// The month calendar of the date field, in Arabic, right to left, weeks starting on Saturday and
// Western digits. Loaded on first use: the calendar library is large beside the rest of the page.
import { DayPicker } from "react-day-picker";
import { ar } from "react-day-picker/locale/ar";
import { local_day, iso_of_local } from "../lib/date_text";

export interface CalendarProps {
  /** The chosen day, YYYY-MM-DD, or null. */
  chosen: string | null;
  /** The centre's today, YYYY-MM-DD: marked, and the month shown when nothing is chosen. */
  today: string;
  /** The first and last days offered, YYYY-MM-DD. */
  min?: string;
  max?: string;
  on_pick: (date: string) => void;
}

export default function Calendar({ chosen, today, min, max, on_pick }: CalendarProps) {
  const year = Number(today.slice(0, 4));
  const disabled = [...(min ? [{ before: local_day(min) }] : []), ...(max ? [{ after: local_day(max) }] : [])];
  const opening = chosen ?? (max && max < today ? max : min && min > today ? min : today);
  return (
    <DayPicker
      mode="single"
      autoFocus
      dir="rtl"
      locale={ar}
      numerals="latn"
      weekStartsOn={6}
      captionLayout="dropdown"
      startMonth={local_day(min ?? `${year - 100}-01-01`)}
      endMonth={local_day(max ?? `${year + 5}-12-31`)}
      today={local_day(today)}
      defaultMonth={local_day(opening)}
      selected={chosen ? local_day(chosen) : undefined}
      disabled={disabled}
      onSelect={(day) => {
        if (day) on_pick(iso_of_local(day));
      }}
    />
  );
}
