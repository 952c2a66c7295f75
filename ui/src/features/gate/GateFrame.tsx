// The start-up screens' frame: the product's brand, a card with the screen's content, the centre's
// name and the program's version (the layout alone for a screen that may call nothing).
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

interface CardProps {
  title: string;
  subtitle?: string;
  children?: ReactNode;
}

/** The frame drawn from what it is given, with no call of its own. */
export function GateLayout({ title, subtitle, children, center_name, version }: CardProps & { center_name?: string | null; version?: string }) {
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
        {center_name && <p className="gate__center">{center_name}</p>}
      </main>
      {version && <div className="gate__ver">الإصدار {version}</div>}
    </div>
  );
}

export function GateFrame(card: CardProps) {
  const { data: info } = useAppInfo();
  return <GateLayout {...card} center_name={info?.center_name} version={info?.version} />;
}
