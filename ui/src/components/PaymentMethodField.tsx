// The cash-or-transfer choice of a payment, shared by the take-payment dialog and the enrolment's
// first payment; each names the transfer in its own words.
import { Banknote, Landmark } from "lucide-react";
import type { PaymentMethod } from "../lib/types";
import { SegmentedControl } from "./controls";
import { Field } from "./forms";

export function PaymentMethodField({ value, onChange, transferLabel }: { value: PaymentMethod; onChange: (method: PaymentMethod) => void; transferLabel: string }) {
  return (
    <Field label="طريقة الدفع">
      <SegmentedControl<PaymentMethod>
        label="طريقة الدفع"
        value={value}
        onChange={onChange}
        options={[
          { value: "cash", label: "كاش", icon: <Banknote aria-hidden="true" /> },
          { value: "transfer", label: transferLabel, icon: <Landmark aria-hidden="true" /> },
        ]}
      />
    </Field>
  );
}
