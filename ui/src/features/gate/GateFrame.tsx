// The start-up screens' frame: the product's brand, a card with the screen's content, the centre's
// name and the program's version.
import type { ReactNode } from "react";
import { useQuery } from "@tanstack/react-query";
import { Logo } from "../../components";
import { useBackend } from "../../lib/backend";
import { PRODUCT_NAME } from "../../lib/brand";
import { query_keys } from "../../lib/query";

export const TAG_LINE = "إدارة مراكز الدورات، ببساطة ودقة.";

export function GateBrand() {
  return (
    <div className="gate__brand" role="img" aria-label={PRODUCT_NAME}>
      <Logo className="gate__logo" title={null} />
      <b className="gate__word">{PRODUCT_NAME}</b>
    </div>
  );
}

export function useAppInfo() {
  const backend = useBackend();
  return useQuery({ queryKey: query_keys.app_info(), queryFn: () => backend.appInfo() });
}

export function GateFrame({ title, subtitle, children }: { title: string; subtitle?: string; children?: ReactNode }) {
  const { data: info } = useAppInfo();
  return (
    <div className="gate">
      <main className="gate__stage">
        <GateBrand />
        <p className="gate__tag">{TAG_LINE}</p>
        <section className="gate__card">
          <h1>{title}</h1>
          {subtitle && <p className="muted">{subtitle}</p>}
          {children}
        </section>
        {info?.center_name && <p className="gate__center">{info.center_name}</p>}
      </main>
      {info?.version && <div className="gate__ver">الإصدار {info.version}</div>}
    </div>
  );
}
