// Draws what a unit test needs inside the page's own holders, each time with a fresh command client
// and query cache: the whole page as main.tsx mounts it, or one piece of it.
import type { ReactElement, ReactNode } from "react";
import { render } from "@testing-library/react";
import { Page, Providers } from "../app/Page";
import { NativeBackend } from "../lib/backend";
import { make_query_client } from "../lib/query";

/** The whole page, opened at the given address fragment. */
export function mount_page(hash = "#/") {
  window.location.hash = hash;
  const backend = new NativeBackend();
  const client = make_query_client();
  const view = render(<Page backend={backend} client={client} />);
  return { ...view, backend, client };
}

/** The client, the cache and the toasts, as a wrapper for `render` or `renderHook`. */
export function page_holders() {
  const backend = new NativeBackend();
  const client = make_query_client();
  const wrapper = ({ children }: { children: ReactNode }) => <Providers backend={backend} client={client}>{children}</Providers>;
  return { backend, client, wrapper };
}

/** One piece of the page (a form, a dialog, a hook's host) inside the client, the cache and the toasts. */
export function render_in_page(ui: ReactElement) {
  const { backend, client, wrapper } = page_holders();
  const view = render(ui, { wrapper });
  return { ...view, backend, client };
}
