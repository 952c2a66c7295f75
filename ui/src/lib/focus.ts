// Where keyboard focus goes when a screen replaces another: to its first field or its heading, never
// left on the page body where the next Tab starts from the top of the document.
import { useEffect, useRef, type RefObject } from "react";

/** Nothing on the page holds the focus: it fell to the body when its element went away. */
export function focus_is_lost(): boolean {
  const active = document.activeElement;
  return active === null || active === document.body || active === document.documentElement;
}

/** Focuses an element (a heading gets tabIndex -1 so that it can hold the focus). */
export function focus_element(element: HTMLElement): void {
  if (element.tabIndex < 0 && !element.hasAttribute("tabindex")) element.tabIndex = -1;
  element.focus();
}

/** A ref whose element takes the focus once, when it is first drawn. */
export function useFocusOnMount<T extends HTMLElement>() {
  const ref = useRef<T>(null);
  useEffect(() => {
    if (ref.current) focus_element(ref.current);
  }, []);
  return ref;
}

/**
 * Once the first heading appears inside the container, focuses it, unless the user has put the
 * focus somewhere meanwhile. Screens are drawn by the router a moment after the frame around them.
 */
export function useFocusFirstHeading(container: RefObject<HTMLElement | null>) {
  useEffect(() => {
    const root = container.current;
    if (!root) return;
    const settle = () => {
      const heading = root.querySelector<HTMLElement>("h1");
      if (!heading) return false;
      if (focus_is_lost()) focus_element(heading);
      return true;
    };
    if (settle()) return;
    const watch = new MutationObserver(() => {
      if (settle()) watch.disconnect();
    });
    watch.observe(root, { childList: true, subtree: true });
    return () => watch.disconnect();
  }, [container]);
}
