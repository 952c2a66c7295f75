// Times of day as weekly slots carry them (HH:MM text): the times a slot may be set to, and the
// minute of the day of such a text.

const FIRST_MINUTE = 6 * 60;
const STEP_MINUTES = 15;
const COUNT = 72;

/** Minutes of the day as HH:MM (two digits each). */
export function hhmm(minutes: number): string {
  return `${String(Math.floor(minutes / 60)).padStart(2, "0")}:${String(minutes % 60).padStart(2, "0")}`;
}

/** Every quarter hour from 06:00 to 23:45, as HH:MM. */
export const time_options: readonly string[] = Array.from({ length: COUNT }, (_, i) => hhmm(FIRST_MINUTE + STEP_MINUTES * i));

/** The minute of the day of an HH:MM text: its first two characters are the hours, its 4th and 5th the minutes. */
export function minute_of_day(time: string): number {
  return Number(time.slice(0, 2)) * 60 + Number(time.slice(3, 5));
}
