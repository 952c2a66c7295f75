// The shared widgets every screen is built from.
export { Button, type ButtonProps, type ButtonSize, type ButtonVariant } from "./Button";
export { Field, TextInput, Select, MoneyInput, MoneyField, enter_runs, type MoneyFieldProps, type MoneyInputProps, type SelectOption } from "./forms";
export { SegmentedControl, SearchBox, Tabs } from "./controls";
export {
  Badge, Stamp, Frieze, ReceiptStub, EmptyState, Stepper, INSTALLMENT_STATE_LABELS, frieze_label, type BadgeTone, type InstallmentState,
} from "./marks";
export { Dialog } from "./Dialog";
export { ToastProvider, useToast, type ShowToast, type ToastTone } from "./Toast";
export { Logo } from "./Logo";
export { ApprovalDialog, approval_ready } from "./ApprovalDialog";
export { PayRuleEditor, type PayRuleEditorProps } from "./PayRuleEditor";
export { TimeSelect, type TimeSelectProps } from "./TimeSelect";
export { CenterIdentityForm, ACCENT_PRESETS, LOGO_MAX_BYTES, type CenterIdentityValue } from "./CenterIdentityForm";
export { accent_check, apply_accent } from "../lib/accent";
