// Mounts the whole page as main.tsx does, with a fresh command client and query cache.
import { render } from "@testing-library/react";
import { QueryClientProvider } from "@tanstack/react-query";
import { ToastProvider } from "../components";
import { BackendContext, NativeBackend } from "../lib/backend";
import { make_query_client } from "../lib/query";
import { SessionGate } from "../features/gate/SessionGate";
import { AppRouter } from "../features/shell/routes";

export function mount_page(hash = "#/") {
  window.location.hash = hash;
  const backend = new NativeBackend();
  const client = make_query_client();
  const view = render(
    <BackendContext.Provider value={backend}>
      <QueryClientProvider client={client}>
        <ToastProvider>
          <SessionGate>
            <AppRouter />
          </SessionGate>
        </ToastProvider>
      </QueryClientProvider>
    </BackendContext.Provider>,
  );
  return { ...view, backend, client };
}
