// The student finder of the front desk: a large search box with a pop-up of matching students,
// driven from the keyboard. In open mode a chosen student's profile opens and each row offers to
// take a payment or to enrol; in pick mode the chosen student is only handed back.
import { useEffect, useId, useRef, useState, type KeyboardEvent } from "react";
import { useNavigate } from "@tanstack/react-router";
import { useQuery } from "@tanstack/react-query";
import { Banknote, ClipboardPlus, User, UserPlus } from "lucide-react";
import { useActions } from "../lib/actions";
import { useBackend } from "../lib/backend";
import { useDebounce } from "../lib/debounce";
import { format_money, format_phone } from "../lib/format";
import { query_keys } from "../lib/query";
import type { StudentListRow } from "../lib/types";
import { SearchBox } from "./controls";

export const SEARCH_PLACEHOLDER = "ابحث عن طالب بالاسم أو رقم الهاتف أو رقم الطالب…";

export interface StudentSearchProps {
  autoFocus?: boolean;
  /** Pick mode: choosing a row hands it here, and the rows carry no actions. */
  onPick?: (row: StudentListRow) => void;
}

/** Ctrl+K or Cmd+K, the letter in either case. */
export function is_search_shortcut(event: { ctrlKey: boolean; metaKey: boolean; key: string }): boolean {
  return (event.ctrlKey || event.metaKey) && event.key.toLowerCase() === "k";
}

export function StudentSearch({ autoFocus = false, onPick }: StudentSearchProps) {
  const backend = useBackend();
  const actions = useActions();
  const navigate = useNavigate();
  const input = useRef<HTMLInputElement>(null);
  const pop_id = useId();
  const [typed, set_typed] = useState("");
  const settled = useDebounce(typed);
  // The active row belongs to one settled text: a new settled text starts again at the first row.
  const [active_of, set_active_of] = useState({ text: settled, index: 0 });
  const active = active_of.text === settled ? active_of.index : 0;
  const set_active = (index: number) => set_active_of({ text: settled, index });

  const wanted = settled.trim() !== "";
  const search = useQuery({
    queryKey: query_keys.search(settled),
    queryFn: () => backend.searchStudents(settled),
    enabled: wanted,
  });
  const rows = wanted ? (search.data ?? []) : [];
  const open = typed.trim() !== "";
  const no_match = open && settled === typed && !search.isFetching && rows.length === 0;

  useEffect(() => {
    if (autoFocus) input.current?.focus();
  }, [autoFocus]);

  useEffect(() => {
    const focus_search = (event: globalThis.KeyboardEvent) => {
      if (!is_search_shortcut(event)) return;
      event.preventDefault();
      input.current?.focus();
      input.current?.select();
    };
    window.addEventListener("keydown", focus_search);
    return () => window.removeEventListener("keydown", focus_search);
  }, []);

  const choose = (row: StudentListRow) => {
    set_typed("");
    if (onPick) onPick(row);
    else void navigate({ to: "/students/$studentId", params: { studentId: row.id } });
  };

  const on_key = (event: KeyboardEvent<HTMLInputElement>) => {
    if (event.key === "ArrowDown") {
      event.preventDefault();
      set_active(Math.min(active + 1, rows.length - 1));
    } else if (event.key === "ArrowUp") {
      event.preventDefault();
      set_active(Math.max(active - 1, 0));
    } else if (event.key === "Enter") {
      const row = rows[active];
      if (!row) return;
      event.preventDefault();
      choose(row);
    } else if (event.key === "Escape") {
      // With text to clear, Escape only clears it (a dialog around the search stays open).
      if (typed !== "") {
        event.preventDefault();
        event.stopPropagation();
      }
      set_typed("");
    }
  };

  return (
    <div className="ssearch" role="combobox" aria-haspopup="listbox" aria-controls={pop_id} aria-expanded={open}>
      <SearchBox value={typed} onChange={set_typed} placeholder={SEARCH_PLACEHOLDER} inputRef={input} onKeyDown={on_key} />
      {open && (
        <div className="ssearch__pop" role="listbox" id={pop_id} aria-label="نتائج البحث">
          {rows.map((row, index) => (
            <div
              key={row.id}
              role="option"
              className="ssearch__row"
              aria-selected={index === active}
              onMouseEnter={() => set_active(index)}
            >
              <button type="button" className="ssearch__main" onClick={() => choose(row)}>
                <User aria-hidden="true" />
                <span>
                  <b>{row.full_name}</b>
                  <small>
                    <span className="num ltr">{format_phone(row.phone)}</span>
                    {" · رقم "}
                    <span className="num">{row.student_no}</span>
                    {row.active_enrollments > 0 && ` · ${row.active_enrollments} دورة نشطة`}
                  </small>
                </span>
                <BalanceText balance={row.balance} />
              </button>
              {!onPick && (
                <span className="ssearch__acts">
                  <button
                    type="button"
                    title="قبض دفعة"
                    onClick={() => {
                      set_typed("");
                      actions.takePayment(row.id);
                    }}
                  >
                    <Banknote aria-hidden="true" />
                    قبض
                  </button>
                  <button
                    type="button"
                    title="تسجيل في دورة"
                    onClick={() => {
                      set_typed("");
                      actions.enroll(row.id);
                    }}
                  >
                    <ClipboardPlus aria-hidden="true" />
                    تسجيل
                  </button>
                </span>
              )}
            </div>
          ))}
          {no_match && (
            <div className="ssearch__none">
              <span>لا يوجد طالب بهذا الاسم أو الرقم.</span>
              <button
                type="button"
                onClick={() => {
                  set_typed("");
                  actions.newStudent({ thenEnroll: true });
                }}
              >
                <UserPlus aria-hidden="true" />
                تسجيل طالب جديد
              </button>
            </div>
          )}
        </div>
      )}
    </div>
  );
}

function BalanceText({ balance }: { balance: number }) {
  if (balance > 0) return <span className="amount amount--owe">عليه {format_money(balance)}</span>;
  if (balance < 0) return <span className="amount amount--credit">له {format_money(-balance)}</span>;
  return <span className="muted">لا مستحقات</span>;
}
