// The daily cash close of one cash box: the day's movement and the cash that should be in the box,
// the count of what is really there with its difference, the close that records it (and locks the
// day once every in-use box is closed), and reopening a closed or locked day for correction.
import { useId, useState } from "react";
import { useQuery } from "@tanstack/react-query";
import { LockKeyhole } from "lucide-react";
import { ApprovalDialog, Button, Field, MoneyField, Select, TextInput, useToast } from "../../components";
import { DateField } from "../../components/DateField";
import { useApprovalFlow } from "../../lib/approval";
import { useBackend } from "../../lib/backend";
import { day_or_default } from "../../lib/dialog_form";
import { error_text } from "../../lib/errors";
import { format_display_date, format_long_date, format_money, join_classes, today_local } from "../../lib/format";
import { query_keys } from "../../lib/query";
import type { ApprovalIn, CashDay, PeriodLockView } from "../../lib/types";
import { useWrite } from "../../lib/write";

const MINUS = "\u2212";
const CLOSE_FAILED = "تعذّر الإقفال.";
const REOPEN_FAILED = "تعذّر إعادة الفتح.";

/** A movement line's amount: "+" or "−" before its size, "0.000" when there is none. */
export function signed_money(amount: number): string {
  if (amount === 0) return format_money(0);
  return (amount < 0 ? MINUS : "+") + format_money(Math.abs(amount));
}

/** The counted cash against what should be there: matched, short or over. */
export function difference_text(difference: number, unit: string = ""): { text: string; tone: "is-ok" | "is-short" | "is-over" } {
  if (difference === 0) return { text: "مطابق تماماً.", tone: "is-ok" };
  const amount = format_money(Math.abs(difference)) + unit;
  return difference < 0 ? { text: `عجز ${amount}`, tone: "is-short" } : { text: `زيادة ${amount}`, tone: "is-over" };
}

interface CountForm {
  counted: number | null;
  note: string;
  close_error: string | null;
}

const EMPTY_COUNT: CountForm = { counted: null, note: "", close_error: null };

export function CashCloseView() {
  const backend = useBackend();
  const toast = useToast();
  const ids = useId();
  const [day, set_day] = useState(today_local);
  const [chosen_box, set_chosen_box] = useState<string | null>(null);
  const [count, set_count] = useState<CountForm>(EMPTY_COUNT);
  const [reopen_error, set_reopen_error] = useState<string | null>(null);
  const accounts = useQuery({ queryKey: query_keys.money_accounts(), queryFn: () => backend.listMoneyAccounts() }).data ?? [];
  const boxes = accounts.filter((account) => account.active && account.kind === "cash");
  const box = chosen_box ?? boxes[0]?.id ?? null;
  const preview = useQuery({ queryKey: query_keys.cash_close(day, box), queryFn: () => backend.cashClosePreview(day, box) });
  const lock = useQuery({ queryKey: query_keys.period_lock(), queryFn: () => backend.periodLock() }).data;

  // A new day or box starts its count afresh.
  const choose = (next_day: string, next_box: string | null) => {
    set_day(next_day);
    set_chosen_box(next_box);
    set_count(EMPTY_COUNT);
    set_reopen_error(null);
  };

  const close = useWrite({
    write: "cash_close_commit",
    send: (b, args: { counted: number; note: string }) => b.cashCloseCommit(day, args.counted, args.note, box),
    on_success: () => {
      toast(`أُقفلت الخزينة ليوم ${format_display_date(day)}.`);
      set_count((current) => ({ ...current, close_error: null }));
    },
  });
  const reopen = useWrite({
    write: "period_reopen",
    send: (b, approval: ApprovalIn | null) => b.reopenDay(day, approval),
  });
  const flow = useApprovalFlow({
    on_success: () => {
      set_reopen_error(null);
      toast(`أُعيد فتح يوم ${format_display_date(day)} للتصحيح. سيُقفل مجدداً عند إقفاله.`);
    },
    on_first_failure: (failure) => set_reopen_error(error_text(failure, REOPEN_FAILED)),
    on_dialog_failure: (failure) => {
      const text = error_text(failure, REOPEN_FAILED);
      set_reopen_error(text);
      return text;
    },
  });
  const start_reopen = () => {
    set_reopen_error(null);
    flow.start((approval) => reopen.run(approval));
  };

  const cash_day = preview.data;
  if (!cash_day || preview.isError) return null;

  const difference = count.counted === null ? null : count.counted - cash_day.expected;
  const send_close = () => {
    if (count.counted === null) return;
    close.run({ counted: count.counted, note: count.note.trim() }).catch((failure: unknown) =>
      set_count((current) => ({ ...current, close_error: error_text(failure, CLOSE_FAILED) })),
    );
  };

  return (
    <section className="fin">
      <div className="fin__bar">
        <div className="fin__period">
          <DateField
            label="اليوم"
            id={`${ids}-day`}
            max={today_local()}
            value={day}
            onChange={day_or_default((next) => choose(next, box), today_local)}
          />
          {boxes.length > 1 && (
            <Field label="الخزينة" htmlFor={`${ids}-box`}>
              <Select
                id={`${ids}-box`}
                value={box ?? ""}
                onChange={(event) => choose(day, event.target.value)}
                options={boxes.map((account) => ({ value: account.id, label: account.name }))}
              />
            </Field>
          )}
        </div>
        <LockLine lock={lock} />
      </div>
      <div className="close">
        <div>
          <h2 className="section-title">حركة النقدية — {format_long_date(day)}</h2>
          <dl className="zv-sum">
            <dt>رصيد بداية اليوم</dt>
            <dd>{format_money(cash_day.opening)}</dd>
            {cash_day.lines.map((line) => (
              <MovementLine key={line.kind} label={line.label} amount={line.amount} />
            ))}
            <dt className="zv-sum__total">المفترض في الخزينة</dt>
            <dd className="zv-sum__total">
              {format_money(cash_day.expected)} <small className="muted">د.ل</small>
            </dd>
          </dl>
        </div>
        <div>
          <DayState
            cash_day={cash_day}
            day={day}
            count={count}
            difference={difference}
            busy={close.pending}
            reopen_busy={flow.pending && !flow.dialog.open}
            set_count={set_count}
            on_close={send_close}
            on_reopen={start_reopen}
          />
          {reopen_error && <div className="zv-field__error" role="alert">{reopen_error}</div>}
        </div>
      </div>
      <ApprovalDialog
        {...flow.dialog}
        action="إعادة فتح يوم مقفل"
        summary={
          <>
            إعادة فتح يوم <b className="num">{format_display_date(day)}</b> لتصحيح حركة فيه. تُسجَّل إعادة الفتح وسببها، ويُقفل اليوم مجدداً عند إقفال خزينته.
          </>
        }
      />
    </section>
  );
}

function LockLine({ lock }: { lock: PeriodLockView | undefined }) {
  return (
    <p className="muted close__lock">
      <LockKeyhole className="inline-icon" aria-hidden="true" />{" "}
      {lock?.through_date ? (
        <>
          الأيام المقفلة: حتى <b className="num">{format_display_date(lock.through_date)}</b>.
        </>
      ) : (
        "لا توجد أيام مقفلة بعد."
      )}
    </p>
  );
}

function MovementLine({ label, amount }: { label: string; amount: number }) {
  return (
    <>
      <dt>{label}</dt>
      <dd className={join_classes(amount < 0 && "zv-sum__neg")}>
        <span className="ltr">{signed_money(amount)}</span>
      </dd>
    </>
  );
}

interface DayStateProps {
  cash_day: CashDay;
  day: string;
  count: CountForm;
  difference: number | null;
  busy: boolean;
  reopen_busy: boolean;
  set_count: (update: (current: CountForm) => CountForm) => void;
  on_close: () => void;
  on_reopen: () => void;
}

function DayState({ cash_day, day, count, difference, busy, reopen_busy, set_count, on_close, on_reopen }: DayStateProps) {
  const ids = useId();
  const closed = cash_day.closed;
  if (closed) {
    const shown = difference_text(closed.difference);
    return (
      <div className="close__state">
        <h2>هذا اليوم مُقفل</h2>
        {cash_day.stale && (
          <p className="close__stale">
            تغيّر المتوقع بعد تصحيح يوم سابق: كان {format_money(closed.expected)} وصار {format_money(cash_day.expected)} د.ل. راجع هذا اليوم، ويمكن
            للمدير إعادة فتحه وإقفاله من جديد.
          </p>
        )}
        <dl className="zv-sum">
          <dt>المعدود</dt>
          <dd>{format_money(closed.counted)}</dd>
          <dt>الفرق</dt>
          <dd className={join_classes(closed.difference < 0 && "amount--owe")}>{closed.difference === 0 ? "مطابق" : shown.text}</dd>
          <dt>بواسطة</dt>
          <dd>{closed.by}</dd>
          {closed.note && (
            <>
              <dt>الملاحظة</dt>
              <dd>{closed.note}</dd>
            </>
          )}
        </dl>
        <p className="muted">لا تُعدَّل حركات هذا اليوم إلا بإعادة فتحه بموافقة المدير.</p>
        <Button size="sm" busy={reopen_busy} onClick={on_reopen}>إعادة فتح اليوم للتصحيح</Button>
      </div>
    );
  }
  if (cash_day.locked) {
    return (
      <div className="close__state">
        <h2>هذا اليوم ضمن فترة مقفلة</h2>
        <p className="muted">لم يُسجَّل له إقفال خزينة، لكنه مقفل ضمن الفترة. يمكن للمدير إعادة فتحه.</p>
        <Button size="sm" busy={reopen_busy} onClick={on_reopen}>إعادة فتح اليوم</Button>
      </div>
    );
  }
  const shown = difference === null ? null : difference_text(difference, " د.ل");
  const needs_note = difference !== null && difference !== 0;
  return (
    <div className="close__state">
      <h2>عدّ النقدية الموجودة فعلاً</h2>
      <MoneyField
        label="المبلغ المعدود"
        id={`${ids}-counted`}
        allowZero
        value={count.counted}
        onChange={(counted) => set_count((current) => ({ ...current, counted, close_error: null }))}
      />
      {shown && <p className={join_classes("close__diff", shown.tone)}>{shown.text}</p>}
      {needs_note && (
        <Field label="سبب الفرق" htmlFor={`${ids}-note`} hint="يُحفظ مع قيد العجز أو الزيادة." error={count.close_error}>
          <TextInput
            id={`${ids}-note`}
            placeholder="مثال: باقي لم يُرجع لطالب"
            value={count.note}
            onChange={(event) => set_count((current) => ({ ...current, note: event.target.value }))}
          />
        </Field>
      )}
      {!needs_note && count.close_error && <div className="zv-field__error" role="alert">{count.close_error}</div>}
      <Button
        variant="primary"
        busy={busy}
        disabled={count.counted === null || (needs_note && count.note.trim() === "")}
        onClick={on_close}
      >
        {day === today_local() ? "إقفال خزينة اليوم" : `إقفال خزينة ${format_display_date(day)}`}
      </Button>
      <p className="muted">بعد الإقفال يُسجَّل الفرق قيداً محاسبياً، ولا تُعدَّل حركات هذا اليوم.</p>
    </div>
  );
}
