// A list read first in part: a long answer (a report's rows, a statement's earnings) comes with only
// its first items and the number of them all, and whole after that.

/** Whether only the first of `count` items are here (the rest still to come). */
export function items_missing(items: readonly unknown[], count: number | undefined): boolean {
  return count !== undefined && items.length < count;
}

/** The items with a hole for each one still to come, so that a table keeps every item's place. */
export function with_places<T>(items: readonly T[], count: number | undefined): ReadonlyArray<T | undefined> {
  if (count === undefined || items.length >= count) return items;
  const places = new Array<T | undefined>(count);
  items.forEach((item, index) => (places[index] = item));
  return places;
}
