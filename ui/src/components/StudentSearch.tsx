// The student finder of the front desk: a large search box with a pop-up of matching students,
// driven from the keyboard. In open mode a chosen student's profile opens and each row offers to
// take a payment or to enrol; in pick mode the chosen student is only handed back. Only a row found
// for the text now in the box can be chosen (see search_picker.ts).
import { useEffect, useId, useRef } from "react";
import { useNavigate } from "@tanstack/react-router";
import { Banknote, ClipboardPlus, User, UserPlus } from "lucide-react";
import { useActions } from "../lib/actions";
import { useBackend } from "../lib/backend";
import { format_money, format_phone } from "../lib/format";
import { query_keys } from "../lib/query";
import { useSearchPicker } from "../lib/search_picker";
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
  const search = useSearchPicker<StudentListRow>({
    query_key: query_keys.search,
    read: (text) => backend.searchStudents(text),
    on_choose: (row) => {
      if (onPick) onPick(row);
      else void navigate({ to: "/students/$studentId", params: { studentId: row.id } });
    },
  });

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

  return (
    <div className="ssearch" role="combobox" aria-haspopup="listbox" aria-controls={pop_id} aria-expanded={search.open}>
      <SearchBox
        value={search.typed}
        onChange={search.set_typed}
        placeholder={SEARCH_PLACEHOLDER}
        inputRef={input}
        onKeyDown={search.on_key}
        autoFocus={autoFocus}
      />
      {search.open && (
        <div className="ssearch__pop" role="listbox" id={pop_id} aria-label="نتائج البحث" aria-busy={!search.current}>
          {search.rows.map((row, index) => (
            <div
              key={row.id}
              role="option"
              className="ssearch__row"
              aria-selected={index === search.active}
              aria-disabled={search.current ? undefined : "true"}
              data-stale={search.current ? undefined : ""}
              onMouseEnter={() => search.set_active(index)}
            >
              <button type="button" className="ssearch__main" onClick={() => search.choose(row)}>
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
                  <button type="button" title="قبض دفعة" onClick={() => search.act(row, (r) => actions.takePayment(r.id))}>
                    <Banknote aria-hidden="true" />
                    قبض
                  </button>
                  <button type="button" title="تسجيل في دورة" onClick={() => search.act(row, (r) => actions.enroll(r.id))}>
                    <ClipboardPlus aria-hidden="true" />
                    تسجيل
                  </button>
                </span>
              )}
            </div>
          ))}
          {search.no_match && (
            <div className="ssearch__none">
              <span>لا يوجد طالب بهذا الاسم أو الرقم.</span>
              <button
                type="button"
                onClick={() => {
                  search.set_typed("");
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
