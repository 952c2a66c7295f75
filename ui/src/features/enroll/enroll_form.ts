// The enrolment form's state and its live quote: what the user chose, today's payment, what is wrong
// with a typed amount or date, the lists the form offers, and the enrolment input quoted natively
// after every change (the previous quote stays shown while the next one is read).
import { useState } from "react";
import { useSearch } from "@tanstack/react-router";
import { keepPreviousData, useQuery } from "@tanstack/react-query";
import { useBackend } from "../../lib/backend";
import { center_today } from "../../lib/format";
import { query_keys } from "../../lib/query";
import type { EnrollIn, PaymentMethod } from "../../lib/types";
import { discount_record, enroll_input, entry_problem, type DiscountMode, type EnrollChoices } from "./enroll_input";

/** The typed fields whose entry can be wrong. */
export type EntryField = "first_due" | "discount" | "pay_now";

export type EnrollForm = ReturnType<typeof useEnrollForm>;

export function useEnrollForm() {
  const backend = useBackend();
  const search: { student?: string } = useSearch({ strict: false });
  const [choices, set_choices] = useState<EnrollChoices>(() => ({
    student_id: search.student,
    plan: "full",
    count: 3,
    first_due: center_today(),
    mode: "none",
    type_id: "",
    value: null,
    reason: "",
    fee_ids: [],
  }));
  const choose = (change: Partial<EnrollChoices>) => set_choices((current) => ({ ...current, ...change }));
  // The student follows the search parameter whenever it changes (a new student saved meanwhile).
  const [param, set_param] = useState(search.student);
  if (search.student !== param) {
    set_param(search.student);
    choose({ student_id: search.student });
  }
  const [pay_now, set_pay_now] = useState<number | null>(null);
  const [pay_touched, set_pay_touched] = useState(false);
  const [method, set_method] = useState<PaymentMethod>("cash");
  const [reference, set_reference] = useState("");
  // What is wrong with a typed amount or date; confirming waits until each is mended.
  const [problems, set_problems] = useState<Record<string, string | null>>({});
  const set_problem = (field: EntryField, problem: string | null) =>
    set_problems((current) => (current[field] === problem ? current : { ...current, [field]: problem }));

  const student = useQuery({
    queryKey: query_keys.student(choices.student_id ?? ""),
    queryFn: () => backend.getStudent(choices.student_id!),
    enabled: Boolean(choices.student_id),
  });
  const groups = useQuery({ queryKey: query_keys.groups("open"), queryFn: () => backend.listGroups({ status: "open" }) });
  const fee_items = useQuery({ queryKey: query_keys.fee_items(), queryFn: () => backend.listFeeItems() });
  const discount_types = useQuery({ queryKey: query_keys.discount_types(), queryFn: () => backend.listDiscountTypes() });
  const types = discount_types.data ?? [];
  const group = groups.data?.find((g) => g.id === choices.group_id);
  const input = enroll_input(choices, group, types);
  const preview = useQuery({
    queryKey: query_keys.enroll_preview(input ?? ({} as EnrollIn)),
    queryFn: () => backend.enrollPreview(input!),
    enabled: input !== null,
    placeholderData: keepPreviousData,
  });
  const quote = input ? preview.data : undefined;
  const record = choices.student_id && student.data?.student.id === choices.student_id ? student.data : undefined;

  // Until the pay-now field is first changed, it follows the quote's first instalment; a null or
  // zero amount pays nothing today.
  const first_amount = quote?.installments[0]?.amount;
  const paying = pay_touched ? pay_now : first_amount ? first_amount : null;

  return {
    choices,
    choose,
    /** A new discount mode starts without a value. */
    set_mode: (mode: DiscountMode) => {
      set_problem("discount", null);
      choose({ mode, value: null });
    },
    toggle_fee: (id: string) =>
      set_choices((current) => ({
        ...current,
        fee_ids: current.fee_ids.includes(id) ? current.fee_ids.filter((fee) => fee !== id) : [...current.fee_ids, id],
      })),
    set_problem,
    /** A typed amount or date on screen is wrong. */
    entry_problem: entry_problem(problems, choices, group),
    /** The chosen student's record, once read. */
    record,
    groups: groups.data ?? [],
    group,
    fee_items: fee_items.data ?? [],
    types,
    discount: discount_record(choices, types),
    input,
    quote,
    paying,
    set_paying: (value: number | null, problem: string | null) => {
      set_problem("pay_now", problem);
      set_pay_now(value);
      set_pay_touched(true);
    },
    method,
    set_method,
    reference,
    set_reference,
  };
}
