// The time of a weekly slot: a select of every quarter hour from 06:00 to 23:45, captioned in the
// page-wide clock format; a value off that list (typed elsewhere, stored earlier) is offered first.
import { format_time } from "../lib/format";
import { time_options } from "../lib/time_options";
import { useTimeFormat } from "../lib/time_format";
import { Select } from "./forms";

export interface TimeSelectProps {
  value: string;
  onChange: (time: string) => void;
  /** The accessible name. */
  label: string;
  id?: string;
}

export function TimeSelect({ value, onChange, label, id }: TimeSelectProps) {
  const format = useTimeFormat();
  const times = time_options.includes(value) ? time_options : [value, ...time_options];
  return (
    <Select
      id={id}
      className="num"
      aria-label={label}
      value={value}
      onChange={(event) => onChange(event.target.value)}
      options={times.map((time) => ({ value: time, label: format_time(time, format) }))}
    />
  );
}
