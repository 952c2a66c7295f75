// The frame around every screen of a signed-in user: the dark rail with the centre's brand, the
// navigation the user's permissions open and the user, beside the work area. It also carries the
// session's page-wide effects: the centre's accent colour and the clock format.
import { useEffect, useRef, useState } from "react";
import { Link, Outlet, useLocation } from "@tanstack/react-router";
import { useQueryClient } from "@tanstack/react-query";
import {
  BookOpen, CalendarDays, ChartColumn, House, LogOut, Presentation, Settings, Users, Wallet, type LucideIcon,
} from "lucide-react";
import { Button, use_toast } from "../../components";
import { apply_accent } from "../../lib/accent";
import { use_backend } from "../../lib/backend";
import { centre_mark_letter } from "../../lib/brand";
import { error_text } from "../../lib/errors";
import { use_focus_first_heading } from "../../lib/focus";
import { query_keys, reset_for_next_user } from "../../lib/query";
import { ROLE_LABELS, use_permission, use_session } from "../../lib/session";
import { set_time_format, use_time_format } from "../../lib/time_format";
import { brand_subtitle, is_active_entry, visible_entries, type NavRoute } from "./nav";

const NAV_ICONS: Record<NavRoute, LucideIcon> = {
  "/": House,
  "/students": Users,
  "/catalog": BookOpen,
  "/schedule": CalendarDays,
  "/finance": Wallet,
  "/instructors": Presentation,
  "/reports": ChartColumn,
  "/settings": Settings,
};

export function AppShell() {
  const path = useLocation({ select: (location) => location.pathname });
  const { data: session } = use_session();
  const can = use_permission();
  const work = useRef<HTMLElement>(null);
  use_time_format();
  // The shell replaces the sign-in form or the wizard, whose focused control is gone: the focus
  // goes to the screen's heading instead of falling to the page body.
  use_focus_first_heading(work);

  const accent = session?.center.accent_primary;
  const time_format = session?.center.time_format;
  useEffect(() => apply_accent(accent), [accent]);
  useEffect(() => set_time_format(time_format), [time_format]);

  if (path.toLowerCase().startsWith("/setup")) return <Outlet />;

  const center = session?.center;
  return (
    <div className="shell">
      <aside className="rail" aria-label="القائمة الرئيسية">
        <div className="rail__brand">
          {center?.logo_data_url ? (
            <img className="rail__logo" src={center.logo_data_url} alt="" />
          ) : (
            <span className="rail__mark" aria-hidden="true">{centre_mark_letter(center?.name)}</span>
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
            const Icon = NAV_ICONS[entry.route];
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
  );
}

function UserBlock({ full_name, role_label }: { full_name: string; role_label: string }) {
  const backend = use_backend();
  const client = useQueryClient();
  const toast = use_toast();
  const [busy, set_busy] = useState(false);

  const sign_out = async () => {
    set_busy(true);
    try {
      await backend.logout();
      // Show the sign-in form at once, then forget everything read for this user.
      client.setQueryData(query_keys.me(), null);
      await reset_for_next_user(client, backend);
    } catch (failure) {
      toast(error_text(failure, "تعذّر تسجيل الخروج."), "error");
      set_busy(false);
    }
  };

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
        busy={busy}
        icon={<LogOut aria-hidden="true" />}
        onClick={sign_out}
      />
    </div>
  );
}
