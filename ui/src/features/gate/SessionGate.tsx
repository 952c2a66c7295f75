// The start-up gate: what the window shows before any working screen. Loading, the start-up error,
// the first-run wizard, the sign-in form, or the application behind it.
import { useCallback, useEffect, useState, type ReactNode } from "react";
import { useQuery, useQueryClient, type QueryStatus } from "@tanstack/react-query";
import { BRIDGE_UNREACHABLE } from "../../lib/bridge";
import { useBackend } from "../../lib/backend";
import { error_text } from "../../lib/errors";
import { invalidate_everything, query_keys } from "../../lib/query";
import type { AppInfo, SignedInUser } from "../../lib/types";
import { GateBrand, GateFrame, useAppInfo } from "./GateFrame";
import { LoginForm } from "./LoginForm";
import { SetupWizard } from "./SetupWizard";

export type GateView = "loading" | "error" | "setup" | "app" | "login";

/** Decides the gate's screen, in order; a failed `me` counts as nobody signed in. */
export function gate_view(
  app_info: { status: QueryStatus; data?: AppInfo },
  me: { status: QueryStatus; data?: SignedInUser | null },
  wizard_begun: boolean,
): GateView {
  if (app_info.status === "pending" || me.status === "pending") return "loading";
  if (app_info.status === "error") return "error";
  if (app_info.data?.needs_setup || wizard_begun) return "setup";
  if (me.data) return "app";
  return "login";
}

export function SessionGate({ children }: { children: ReactNode }) {
  const backend = useBackend();
  const client = useQueryClient();
  const app_info = useAppInfo();
  const me = useQuery({ queryKey: query_keys.me(), queryFn: () => backend.currentUser() });
  const [begun, set_begun] = useState(false);
  // A read that failed and is being read again has no status of its own to show: the error page
  // stays (with the last failure) until the new answer comes, so it does not flicker or re-read.
  const [last_failure, set_last_failure] = useState<unknown>(null);
  if (app_info.error && app_info.error !== last_failure) set_last_failure(app_info.error);
  const info_status = app_info.status === "pending" && app_info.errorUpdateCount > 0 ? "error" : app_info.status;

  const begin = useCallback(() => set_begun(true), []);
  const done = useCallback(() => {
    set_begun(false);
    void invalidate_everything(client, backend);
  }, [client, backend]);

  switch (gate_view({ status: info_status, data: app_info.data }, me, begun)) {
    case "loading":
      return (
        <div className="gate gate--loading" aria-busy="true">
          <GateBrand />
        </div>
      );
    case "error":
      return <StartupError message={error_text(last_failure, BRIDGE_UNREACHABLE)} retry={app_info.refetch} />;
    case "setup":
      return <SetupWizard begun={begin} done={done} />;
    case "app":
      return <>{children}</>;
    case "login":
      return <LoginForm />;
  }
}

function StartupError({ message, retry }: { message: string; retry: () => unknown }) {
  // No retry control; the page reads `app_info` once more when this page is shown (the query's
  // refetch keeps its identity, so this runs once).
  useEffect(() => {
    void retry();
  }, [retry]);
  return (
    <GateFrame title="تعذّر تشغيل البرنامج">
      <p className="muted">{message}</p>
    </GateFrame>
  );
}
