// A table body that draws only the rows in view (and a few either side) however long the list, with
// empty rows above and below standing in for the others, so that the scroll bar and the page keep
// the whole list's height. The rows scroll with the nearest scrolling container (the work area).
import { useCallback, useState, type ReactNode, type Ref } from "react";
import { measureElement, observeElementRect, useVirtualizer, type Virtualizer } from "@tanstack/react-virtual";

/** What a drawn row carries: spread it on the row's <tr>, so that its height is measured. */
export interface VirtualRowProps {
  ref: Ref<HTMLTableRowElement>;
  "data-index": number;
  "aria-rowindex": number;
}

export interface VirtualTableBodyProps<Row> {
  rows: readonly Row[];
  /** A row's height in pixels before it is measured. */
  rowHeight: number;
  /** The table's number of columns: the stand-in rows span them. */
  columns: number;
  /** Draws one row: a <tr> with `props` spread on it and a key of its own. */
  renderRow: (row: Row, index: number, props: VirtualRowProps) => ReactNode;
  /** Header rows above the body, counted in the rows' `aria-rowindex` (1 by default). */
  headerRows?: number;
  /** Rows drawn beyond each edge of the view. */
  overscan?: number;
}

/** The nearest ancestor that scrolls vertically, else the document's scrolling element. */
export function scroll_parent(element: HTMLElement): HTMLElement {
  for (let node = element.parentElement; node; node = node.parentElement) {
    const overflow = getComputedStyle(node).overflowY;
    if (overflow === "auto" || overflow === "scroll") return node;
  }
  return (document.scrollingElement as HTMLElement | null) ?? document.documentElement;
}

/**
 * The container's size as the virtualizer sees it; a container with no height yet (not laid out, as
 * under a test's simulated page) counts as the window's height, so that the first rows are drawn.
 */
function observe_rect(instance: Virtualizer<HTMLElement, Element>, report: (rect: { width: number; height: number }) => void) {
  return observeElementRect(instance, (rect) => report(rect.height > 0 ? rect : { width: rect.width, height: window.innerHeight }));
}

/** A drawn row's height as last measured, without reading its box; 0 when never measured. */
function known_size(element: Element, instance: Virtualizer<HTMLElement, Element>): number {
  return instance.itemSizeCache.get(instance.options.getItemKey(instance.indexFromElement(element))) ?? 0;
}

export function VirtualTableBody<Row>({ rows, rowHeight, columns, renderRow, headerRows = 1, overscan = 10 }: VirtualTableBodyProps<Row>) {
  const [scroller, set_scroller] = useState<HTMLElement | null>(null);
  // Where the body starts inside the scrolling container's content: the rows' offsets count from it.
  const [start, set_start] = useState(0);

  // Finds the scrolling container as the body is put on the page, and follows the body's place in it
  // as the content above it (a heading, a search box, tabs) changes height.
  const attach = useCallback((body: HTMLTableSectionElement | null) => {
    if (!body) return;
    const parent = scroll_parent(body);
    const measure = () => {
      const offset = body.getBoundingClientRect().top - parent.getBoundingClientRect().top + parent.scrollTop;
      set_start((known) => (Math.abs(offset - known) >= 1 ? offset : known));
    };
    set_scroller(parent);
    // Read no box while the page is being put together: reading one here would lay the whole page out
    // at once in the middle of drawing it. The observer reports first after the browser's own layout.
    if (typeof ResizeObserver === "undefined") {
      measure();
      return;
    }
    const watch = new ResizeObserver(measure);
    watch.observe(parent.firstElementChild ?? parent);
    return () => watch.disconnect();
  }, []);

  // The virtualizer hands out fresh measurements on each drawing; nothing here is memoized on them.
  // eslint-disable-next-line react-hooks/incompatible-library
  const virtualizer = useVirtualizer({
    count: rows.length,
    getScrollElement: () => scroller,
    estimateSize: () => rowHeight,
    overscan,
    scrollMargin: start,
    initialRect: { width: 0, height: window.innerHeight },
    observeElementRect: observe_rect,
    // A row just put on the page is not measured at once (its height read there would lay the whole
    // page out in the middle of drawing it): it counts at its known or expected height until the
    // observer reports its box after the browser's own layout. A row measured at no height is not
    // laid out (a hidden container): it keeps its expected height, rather than letting every row of
    // the list in at once.
    measureElement: (element, entry, instance) =>
      (entry || typeof ResizeObserver === "undefined" ? measureElement(element, entry, instance) : known_size(element, instance)) || rowHeight,
  });
  const items = virtualizer.getVirtualItems();
  const first = items[0];
  const last = items[items.length - 1];
  const above = first ? first.start - start : 0;
  const below = last ? virtualizer.getTotalSize() - (last.end - start) : 0;

  return (
    <tbody ref={attach}>
      {above > 0 && <StandIn height={above} columns={columns} />}
      {items.map((item) =>
        renderRow(rows[item.index], item.index, {
          ref: virtualizer.measureElement,
          "data-index": item.index,
          "aria-rowindex": item.index + headerRows + 1,
        }),
      )}
      {below > 0 && <StandIn height={below} columns={columns} />}
    </tbody>
  );
}

function StandIn({ height, columns }: { height: number; columns: number }) {
  return (
    <tr className="vrows__pad" aria-hidden="true" style={{ height }}>
      <td colSpan={columns} />
    </tr>
  );
}
