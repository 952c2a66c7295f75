// The page's holders, outermost first: the command client, the query cache and the toasts
// (`Providers`), then the start-up gate with the router behind it (`Page`). The page's mount and its
// tests draw the same stack.
import type { ReactNode } from "react";
import { QueryClientProvider, type QueryClient } from "@tanstack/react-query";
import { ToastProvider } from "../components";
import { BackendContext, type NativeBackend } from "../lib/backend";
import { SessionGate } from "../features/gate/SessionGate";
import { AppRouter } from "./routes";

export interface PageHolders {
  backend: NativeBackend;
  client: QueryClient;
}

export function Providers({ backend, client, children }: PageHolders & { children: ReactNode }) {
  return (
    <BackendContext.Provider value={backend}>
      <QueryClientProvider client={client}>
        <ToastProvider>{children}</ToastProvider>
      </QueryClientProvider>
    </BackendContext.Provider>
  );
}

export function Page(holders: PageHolders) {
  return (
    <Providers {...holders}>
      <SessionGate>
        <AppRouter />
      </SessionGate>
    </Providers>
  );
}
