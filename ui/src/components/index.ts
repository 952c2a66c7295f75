// The shared widgets every screen is built from.
export { Button, type ButtonProps, type ButtonSize, type ButtonVariant } from "./Button";
export { Field, TextInput, Select, MoneyInput, MoneyField, enter_runs, type MoneyFieldProps, type MoneyInputProps, type SelectOption } from "./forms";
export { SegmentedControl, SearchBox, Tabs } from "./controls";
export {
  Badge, Stamp, Frieze, ReceiptStub, EmptyState, Stepper, INSTALMENT_STATE_LABELS, frieze_label, type BadgeTone, type InstalmentState,
} from "./marks";
export { Dialog } from "./Dialog";
export { ToastProvider, useToast, type ShowToast, type ToastTone } from "./Toast";
export { Logo } from "./Logo";
export { ApprovalDialog, approval_ready } from "./ApprovalDialog";
export { PayRuleEditor, type PayRuleEditorProps } from "./PayRuleEditor";
export { TimeSelect, type TimeSelectProps } from "./TimeSelect";
export { CentreIdentityForm, ACCENT_PRESETS, LOGO_MAX_BYTES, type CentreIdentityValue } from "./CentreIdentityForm";
export { accent_check, apply_accent } from "../lib/accent";
