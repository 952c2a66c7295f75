// The records the page sends (every command's input records) and the page's own views built from
// command results. The records the commands answer are described in records.ts.
import type { PermissionKey, Role } from "./permissions";
import type {
  CenterProfile, GroupStatus, PaymentMethod, PayRule, PricingType, ReceiptPaper, SignedInUser,
} from "./records";

export type { PermissionKey, Role } from "./permissions";
export type * from "./records";

export type TimeFormat = "24h" | "12h";

// --- the page's views

export interface CenterView extends CenterProfile {
  time_format: TimeFormat;
}

export interface SessionView {
  user: SignedInUser;
  center: CenterView;
}

// --- input records, as the commands decode them (keys the caller leaves out are not sent)

export interface ManagerInput {
  full_name: string;
  username: string;
  password: string;
}

export interface ApprovalIn {
  manager_username: string;
  manager_password: string;
  reason: string;
}

export interface StaffInputIn {
  id?: string | null;
  full_name: string;
  username: string;
  password?: string | null;
  role: Role;
  status?: "active" | "disabled" | null;
  overrides?: Partial<Record<PermissionKey, boolean>> | null;
}

export interface LogQueryIn {
  from?: string | null;
  to?: string | null;
  user_id?: string | null;
  category?: string | null;
  text?: string | null;
  approved_only?: boolean;
  before_id?: string | null;
  limit?: number | null;
}

export interface MoneyAccountIn {
  id?: string | null;
  kind: "cash" | "bank";
  name: string;
  bank_name?: string | null;
  account_no_masked?: string | null;
  active?: boolean | null;
}

export interface OpeningIn {
  money_account_id: string;
  amount: number;
  date: string;
}

export interface CategoryIn {
  id?: string | null;
  name: string;
  active?: boolean | null;
}

export interface ExpenseIn {
  category_id: string;
  amount: number;
  method: PaymentMethod;
  money_account_id?: string | null;
  transfer_ref?: string | null;
  paid_to?: string | null;
  note?: string | null;
  date: string;
}

export interface TransferIn {
  from_account_id: string;
  to_account_id: string;
  amount: number;
  date: string;
  note?: string | null;
}

/** Every key optional; present keys replace the stored value. */
export interface CenterPatch {
  name?: string;
  city?: string;
  address?: string;
  phones?: string[];
  email?: string;
  logo_data_url?: string | null;
  accent_primary?: string;
  receipt_footer?: string;
  show_zero_decimals?: boolean;
  digits?: string;
  printers?: { receipt_paper: ReceiptPaper };
  billing?: { first_month_mode: string; default_refund_policy: string; refund_value?: number | null };
}

/** A centre change as the settings screens make it: the centre record plus the clock format. */
export type CenterUpdate = CenterPatch & { time_format?: string };

export interface PrefsPatch {
  time_format?: TimeFormat;
}

export interface CourseIn {
  id?: string | null;
  name: string;
  category?: string | null;
  description?: string | null;
  pricing_type: PricingType;
  default_price: number;
  default_sessions?: number | null;
  status?: "active" | "archived" | null;
}

export interface RoomIn {
  id?: string | null;
  name: string;
  capacity: number;
  status?: "active" | "archived" | null;
}

export interface StudentIn {
  full_name: string;
  phone: string;
  phone2?: string;
  guardian_name?: string;
  guardian_phone?: string;
  birth_date?: string;
  gender?: string;
  notes?: string;
  national_id?: string;
  address?: string;
}

export interface SlotIn {
  weekday: number;
  start: string;
  end: string;
  room_id: string;
}

export interface GroupIn {
  id?: string | null;
  course_id: string;
  name: string;
  pricing_type: PricingType;
  price: number;
  capacity: number;
  start_date: string;
  end_date?: string | null;
  instructor_id: string;
  slots: SlotIn[];
  status?: GroupStatus | null;
  /** Left out: the stored rule stays; null: no rule of the group's own. */
  pay_rule?: PayRule | null;
}

export interface FeeIn {
  fee_item_id: string;
  qty: number;
}

export interface FirstPaymentIn {
  amount: number;
  method: PaymentMethod;
  transfer_ref?: string | null;
}

export interface DiscountIn {
  kind: "percent" | "fixed";
  type_id?: string | null;
  /** Basis points for a percent discount, dirhams for a fixed one. */
  value: number;
  reason: string;
}

export interface EnrollIn {
  student_id: string;
  group_id: string;
  plan: "equal_installments" | "full";
  installments_count?: number | null;
  first_due_date?: string | null;
  fee_items: FeeIn[];
  first_payment?: FirstPaymentIn | null;
  discount?: DiscountIn | null;
}

export interface PaymentIn {
  student_id: string;
  amount: number;
  method: PaymentMethod;
  transfer_ref?: string;
}

export interface CreditRefundIn {
  student_id: string;
  amount: number;
  method: PaymentMethod;
  transfer_ref?: string;
  reason: string;
}

export interface SalaryIn {
  amount: number;
  start_date: string;
}

export interface InstructorIn {
  id?: string | null;
  kind?: "instructor" | "staff" | null;
  full_name: string;
  phone: string;
  job_title?: string | null;
  specialties?: string | null;
  default_pay_rule?: PayRule | null;
  /** Left out: the stored salary stays; null: no salary. */
  salary?: SalaryIn | null;
  status?: "active" | "archived" | null;
}

export interface AdjustIn {
  instructor_id: string;
  /** Dirhams: a bonus above 0, a deduction below. */
  amount: number;
  reason: string;
}

export interface PayoutIn {
  instructor_id: string;
  amount: number;
  method: PaymentMethod;
  transfer_ref?: string | null;
  note?: string | null;
}

export interface ReportParamsIn {
  from?: string | null;
  to?: string | null;
  date?: string | null;
  group_id?: string | null;
}
