// The frame around every screen of a signed-in user: the dark rail with the centre's brand, the
// navigation the user's permissions open and the user, beside the work area. It also carries the
// session's page-wide effects: the centre's accent colour and the clock format, and holds the
// front-desk actions with their dialogs on every route but the first-run wizard's.
import { useEffect, useRef } from "react";
import { Link, Outlet, useLocation } from "@tanstack/react-router";
import { useQueryClient } from "@tanstack/react-query";
import { LogOut } from "lucide-react";
import { Button } from "../components";
import { apply_accent } from "../lib/accent";
import { center_mark_letter } from "../lib/brand";
import { useFocusFirstHeading } from "../lib/focus";
import { query_keys } from "../lib/query";
import { ROLE_LABELS, usePermission, useSession } from "../lib/session";
import { set_time_format, useTimeFormat } from "../lib/time_format";
import { useWrite } from "../lib/write";
import { ActionsProvider } from "../features/desk/ActionsProvider";
import { brand_subtitle, is_active_entry, visible_entries } from "./nav";

export function AppShell() {
  const path = useLocation({ select: (location) => location.pathname });
  const { data: session } = useSession();
  const can = usePermission();
  const work = useRef<HTMLElement>(null);
  useTimeFormat();
  // The shell replaces the sign-in form or the wizard, whose focused control is gone: the focus
  // goes to the screen's heading instead of falling to the page body.
  useFocusFirstHeading(work);

  const accent = session?.center.accent_primary;
  const time_format = session?.center.time_format;
  useEffect(() => apply_accent(accent), [accent]);
  useEffect(() => set_time_format(time_format), [time_format]);

  if (path.toLowerCase().startsWith("/setup")) return <Outlet />;

  const center = session?.center;
  return (
    <ActionsProvider>
      <div className="shell">
        <aside className="rail" aria-label="القائمة الرئيسية">
          <div className="rail__brand">
            {center?.logo_data_url ? (
              <img className="rail__logo" src={center.logo_data_url} alt="" />
            ) : (
              <span className="rail__mark" aria-hidden="true">{center_mark_letter(center?.name)}</span>
            )}
            <div>
              <strong title={center?.name || undefined}>{center ? center.name || " " : " "}</strong>
              <span title={center ? brand_subtitle(center.city, center.address) || undefined : undefined}>
                {center ? brand_subtitle(center.city, center.address) || " " : " "}
              </span>
            </div>
          </div>
          <nav className="rail__nav">
            {visible_entries(can).map((entry) => {
              const Icon = entry.icon;
              const active = is_active_entry(entry.route, path);
              return (
                <Link
                  key={entry.route}
                  to={entry.route}
                  activeOptions={{ exact: true }}
                  className="rail__link"
                  data-active={active ? "" : undefined}
                  aria-current={active ? "page" : undefined}
                >
                  <Icon aria-hidden="true" />
                  {entry.label}
                </Link>
              );
            })}
          </nav>
          {session && <UserBlock full_name={session.user.full_name} role_label={ROLE_LABELS[session.user.role] ?? session.user.role} />}
        </aside>
        <main className="work" id="main" ref={work}>
          <Outlet />
        </main>
      </div>
    </ActionsProvider>
  );
}

function UserBlock({ full_name, role_label }: { full_name: string; role_label: string }) {
  const client = useQueryClient();
  const sign_out = useWrite({
    write: "auth_logout",
    send: async (backend) => {
      await backend.logout();
      // The sign-in form shows at once; then everything read for this user is forgotten.
      client.setQueryData(query_keys.me(), null);
    },
    fallback: "تعذّر تسجيل الخروج.",
  });

  return (
    <div className="rail__me">
      <span className="rail__avatar" aria-hidden="true">{Array.from(full_name)[0] ?? ""}</span>
      <div>
        <strong title={full_name}>{full_name}</strong>
        <span>{role_label}</span>
      </div>
      <Button
        variant="ghost"
        size="sm"
        className="rail__out"
        aria-label="تسجيل الخروج"
        title="تسجيل الخروج"
        busy={sign_out.pending}
        icon={<LogOut aria-hidden="true" />}
        onClick={() => sign_out.submit(undefined)}
      />
    </div>
  );
}
