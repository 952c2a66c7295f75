// The editor of a pay rule: rows of the caller's two-column form (`form-grid`): the kind, then the
// value fields of that kind. It keeps no rule of its own: every change goes out at once, and a
// new kind starts from that kind's starting values.
import { useEffect, useRef, useState } from "react";
import { default_pay_rule_for_kind, pay_rule_kinds, percent_text, percent_to_basis_points, type PayRuleKind } from "../lib/pay_rules";
import type { PayRule } from "../lib/types";
import { SegmentedControl } from "./controls";
import { Field, MoneyField, Select, TextInput } from "./forms";

export interface PayRuleEditorProps {
  value: PayRule;
  onChange: (rule: PayRule) => void;
  /** Shown under the value field of the current kind, never under the kind. */
  error?: string | null;
  /** Keeps the element ids of two editors on one page apart. */
  idPrefix: string;
}

const KIND_OPTIONS = pay_rule_kinds.map(({ kind, label }) => ({ value: kind, label }));

export function PayRuleEditor({ value, onChange, error, idPrefix }: PayRuleEditorProps) {
  const id = (part: string) => `${idPrefix}-${part}`;
  const shown_error = error ?? undefined;
  return (
    <>
      <Field label="طريقة الأجر" htmlFor={id("kind")} className="span-2">
        <Select
          id={id("kind")}
          value={value.kind}
          options={KIND_OPTIONS}
          onChange={(event) => onChange(default_pay_rule_for_kind(event.target.value as PayRuleKind))}
        />
      </Field>
      {(value.kind === "percent_collected" || value.kind === "percent_billed") && (
        <Field label="النسبة %" htmlFor={id("percent")} error={shown_error}>
          <PercentInput
            id={id("percent")}
            basis_points={value.percent_bp}
            invalid={Boolean(shown_error)}
            onChange={(percent_bp) => onChange({ kind: value.kind, percent_bp })}
          />
        </Field>
      )}
      {(value.kind === "per_hour" || value.kind === "per_session") && (
        <MoneyField
          label={value.kind === "per_hour" ? "أجر الساعة" : "أجر الحصة"}
          id={id("rate")}
          error={shown_error}
          value={value.rate === 0 ? null : value.rate}
          onChange={(rate) => onChange({ kind: value.kind, rate: rate ?? 0 })}
        />
      )}
      {value.kind === "fixed" && (
        <>
          <MoneyField
            label="المبلغ"
            id={id("amount")}
            error={shown_error}
            value={value.amount === 0 ? null : value.amount}
            onChange={(amount) => onChange({ ...value, amount: amount ?? 0 })}
          />
          <Field label="يُستحق">
            <SegmentedControl<"monthly" | "on_group_start">
              label="يُستحق"
              value={value.when}
              onChange={(when) => onChange({ ...value, when })}
              options={[
                { value: "monthly", label: "كل شهر" },
                { value: "on_group_start", label: "مرة لكل مجموعة" },
              ]}
            />
          </Field>
        </>
      )}
    </>
  );
}

/**
 * The percentage as typed: each keystroke reports its basis points, while the text stays as typed
 * (a point typed last is kept); a new value from the caller replaces the text.
 */
function PercentInput({ id, basis_points, invalid, onChange }: { id: string; basis_points: number; invalid: boolean; onChange: (bp: number) => void }) {
  const [text, set_text] = useState(() => percent_text(basis_points));
  const last = useRef(basis_points);
  useEffect(() => {
    if (basis_points !== last.current) {
      last.current = basis_points;
      set_text(percent_text(basis_points));
    }
  }, [basis_points]);
  return (
    <TextInput
      id={id}
      ltr
      inputMode="decimal"
      autoComplete="off"
      aria-invalid={invalid ? "true" : undefined}
      value={text}
      onChange={(event) => {
        const typed = event.target.value;
        const bp = percent_to_basis_points(typed);
        set_text(typed);
        last.current = bp;
        onChange(bp);
      }}
      onBlur={() => set_text(percent_text(last.current))}
    />
  );
}
