// The activity log tab: filters by period, user, kind of operation, manager approval and text; the
// rows, newest first, in day groups under sticky headings; older rows one page at a time.
import { useMemo, useState } from "react";
import { keepPreviousData, useInfiniteQuery, useQuery } from "@tanstack/react-query";
import {
  Banknote, BookOpen, GraduationCap, HandCoins, Info, Presentation, Settings, UserCog, type LucideIcon,
} from "lucide-react";
import { Button, EmptyState, Field, SearchBox, SegmentedControl, Select } from "../../components";
import { DateField } from "../../components/DateField";
import { useBackend } from "../../lib/backend";
import { format_clock, join_classes } from "../../lib/format";
import { reads } from "../../lib/reads";
import { useTimeFormat } from "../../lib/time_format";
import {
  ACTIVITY_CATEGORIES, category_label, filter_is_active, group_by_day, initial_filters, known_category, log_day_heading,
  log_query_of, type ActivityCategory, type ActivityFilters, type ActivityPeriod, type LogEntry,
} from "./activity";

const CATEGORY_ICONS: Record<ActivityCategory, LucideIcon> = {
  money: Banknote,
  pay: HandCoins,
  students: GraduationCap,
  catalog: BookOpen,
  people: Presentation,
  users: UserCog,
  settings: Settings,
};

const PERIODS: ReadonlyArray<{ value: ActivityPeriod; label: string }> = [
  { value: "today", label: "اليوم" },
  { value: "week", label: "7 أيام" },
  { value: "month", label: "30 يوماً" },
  { value: "range", label: "فترة محددة" },
];

const SYSTEM_USER = "تلقائي (النظام)";

/** A range end picked, or left open when its field is emptied; a day still being typed changes nothing. */
const range_end = (apply: (day: string) => void) => (value: string | null, problem: string | null) => {
  if (value !== null) apply(value);
  else if (problem === null) apply("");
};

export function ActivityLogView() {
  const backend = useBackend();
  const [filters, set_filters] = useState<ActivityFilters>(initial_filters);
  const change = (patch: Partial<ActivityFilters>) => set_filters((current) => ({ ...current, ...patch }));
  const query = useMemo(() => log_query_of(filters), [filters]);
  const users = useQuery(reads.activity_users(backend));
  // The rows of the previous filters stay until the new first page arrives.
  const log = useInfiniteQuery({ ...reads.activity(backend, query), placeholderData: keepPreviousData });
  const rows = useMemo(() => log.data?.pages.flatMap((page) => page.entries) ?? [], [log.data]);
  const groups = useMemo(() => group_by_day(rows), [rows]);
  const user_options = [
    { value: "", label: "الجميع" },
    ...(users.data ?? []).map((user) => ({ value: user.id, label: user.full_name })),
    { value: "system", label: SYSTEM_USER },
  ];
  const category_options = [{ value: "", label: "كل العمليات" }, ...ACTIVITY_CATEGORIES.map(({ value, label }) => ({ value, label }))];

  return (
    <div className="log">
      <div className="log__filters">
        <Field label="الفترة">
          <SegmentedControl<ActivityPeriod> label="الفترة" options={PERIODS} value={filters.period} onChange={(period) => change({ period })} />
        </Field>
        {filters.period === "range" && (
          <>
            <DateField label="من" id="log-from" max={filters.to || undefined} value={filters.from || null} onChange={range_end((from) => change({ from }))} />
            <DateField label="إلى" id="log-to" min={filters.from || undefined} value={filters.to || null} onChange={range_end((to) => change({ to }))} />
          </>
        )}
        <Field label="المستخدم" htmlFor="log-user">
          <Select id="log-user" options={user_options} value={filters.user} onChange={(event) => change({ user: event.target.value })} />
        </Field>
        <Field label="نوع العملية" htmlFor="log-category">
          <Select id="log-category" options={category_options} value={filters.category} onChange={(event) => change({ category: event.target.value })} />
        </Field>
        <label className="log__approved">
          <input type="checkbox" checked={filters.approved_only} onChange={(event) => change({ approved_only: event.target.checked })} />
          بموافقة المدير فقط
        </label>
        <div className="log__search">
          <SearchBox value={filters.text} onChange={(text) => change({ text })} placeholder="ابحث في السجل: اسم، رقم إيصال، مبلغ…" shortcut="" />
        </div>
      </div>
      <p className="log__note">
        <Info className="inline-icon" aria-hidden="true" />
        يُكتب السجل تلقائياً مع كل عملية، ولا يمكن لأحد تعديله أو حذفه.
        {log.data && (
          <span className="log__count num">
            <span className="ltr">
              {rows.length}
              {log.hasNextPage ? "+" : ""}
            </span>{" "}
            عملية
          </span>
        )}
      </p>
      <LogBody
        state={log.data ? "rows" : log.isError ? "failed" : "loading"}
        groups={groups}
        active={filter_is_active(filters)}
      />
      {log.data && !log.isError && log.hasNextPage && (
        <div className="log__more">
          <Button busy={log.isFetchingNextPage} onClick={() => void log.fetchNextPage()}>عرض عمليات أقدم</Button>
        </div>
      )}
    </div>
  );
}

interface LogBodyProps {
  state: "loading" | "failed" | "rows";
  groups: ReturnType<typeof group_by_day>;
  active: boolean;
}

function LogBody({ state, groups, active }: LogBodyProps) {
  useTimeFormat();
  if (state === "loading") {
    return (
      <div className="log__loading" aria-busy="true">
        {Array.from({ length: 6 }, (_, index) => <span key={index} />)}
      </div>
    );
  }
  if (state === "failed") return <EmptyState title="تعذّر تحميل السجل" text="حاول مرة أخرى." />;
  if (groups.length === 0) {
    return active ? (
      <EmptyState title="لا عمليات تطابق البحث" text="جرّب إزالة بعض الفلاتر أو توسيع الفترة." />
    ) : (
      <EmptyState title="لا عمليات في هذه الفترة" text="اختر فترة أطول لعرض عمليات أقدم." />
    );
  }
  return (
    <div className="log__days">
      {groups.map((group) => (
        <section key={group.day} className="log__day">
          <h3 className="log__day-head">
            {log_day_heading(group.day)}
            <span className="num">{group.rows.length}</span>
          </h3>
          <ul className="log__rows">
            {group.rows.map((row) => <LogRow key={row.id} row={row} />)}
          </ul>
        </section>
      ))}
    </div>
  );
}

function LogRow({ row }: { row: LogEntry }) {
  const category = known_category(row.category);
  const Icon = CATEGORY_ICONS[category];
  const label = category_label(row.category);
  const tone = ACTIVITY_CATEGORIES.find((entry) => entry.value === category)!.tone;
  return (
    <li className="log__row" data-category={category}>
      <span className="log__time num">{format_clock(row.at)}</span>
      <span className={join_classes("log__icon", `log__icon--${tone}`)} title={label}>
        <Icon aria-hidden="true" />
      </span>
      <span className="log__summary">{row.summary_ar}</span>
      <span className="log__meta" title={row.approval_reason ?? undefined}>
        {row.user_name ?? SYSTEM_USER}
        {" · "}
        {label}
        {row.approved_by && (
          <>
            {" · "}
            {"بموافقة "}
            {row.approved_by}
            {row.approval_reason && ` «${row.approval_reason}»`}
          </>
        )}
      </span>
    </li>
  );
}
