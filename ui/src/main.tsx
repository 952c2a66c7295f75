// Mounts the page into #root with its holders, outermost first: the command client, the query
// cache, the toasts, the start-up gate, and the router behind the gate.
import "@fontsource-variable/cairo/wght.css";
import "./styles/foundation.css";
import "./styles/widgets.css";
import "./styles/shell.css";
import "./styles/gate.css";
import "./styles/identity.css";
import { StrictMode } from "react";
import { createRoot } from "react-dom/client";
import { QueryClientProvider } from "@tanstack/react-query";
import { ToastProvider } from "./components";
import { BackendContext, NativeBackend } from "./lib/backend";
import { query_client } from "./lib/query_client";
import { SessionGate } from "./features/gate/SessionGate";
import { AppRouter } from "./features/shell/routes";

const backend = new NativeBackend();

createRoot(document.getElementById("root")!).render(
  <StrictMode>
    <BackendContext.Provider value={backend}>
      <QueryClientProvider client={query_client}>
        <ToastProvider>
          <SessionGate>
            <AppRouter />
          </SessionGate>
        </ToastProvider>
      </QueryClientProvider>
    </BackendContext.Provider>
  </StrictMode>,
);
