// The records the page exchanges with the native commands, as the screens read and send them.
// Records owned by screens not built yet stay open (`JsonRecord`) until those screens type them.

export type JsonRecord = Record<string, unknown>;

export type Role = "manager" | "admin" | "accountant" | "receptionist";

export interface SignedInUser {
  id: string;
  full_name: string;
  username: string;
  role: Role;
  permissions: string[];
  status?: string;
}

export interface AppInfo {
  version: string;
  data_dir: string;
  schema_version: number;
  device_series: string;
  needs_setup: boolean;
  center_name: string | null;
}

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

export type ReceiptPaper = "80mm" | "58mm" | "a4";

export interface CenterProfile {
  name: string;
  city: string;
  address?: string;
  phones: string[];
  email?: string;
  logo_data_url?: string;
  accent_primary: string;
  receipt_footer?: string;
  digits: string;
  show_zero_decimals: boolean;
  billing: { first_month_mode: string; default_refund_policy: string; refund_value?: number };
  printers: { receipt_paper: ReceiptPaper };
}

export interface CenterView extends CenterProfile {
  time_format: "24h" | "12h";
}

export interface SessionView {
  user: SignedInUser;
  center: CenterView;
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
  printers?: { receipt_paper: string };
  billing?: { first_month_mode?: string; default_refund_policy?: string; refund_value?: number };
}

/** A centre change as the settings screens make it: the centre record plus the clock format. */
export type CenterUpdate = CenterPatch & { time_format?: string };

export interface SystemCheck {
  printers: string[];
  default_printer?: string;
  data_dir: string;
  disk_free_mb?: number;
  backup_dir?: string;
  backup_dir_ok?: boolean;
  backup_same_drive?: boolean;
}

export interface CatalogLists {
  courses: JsonRecord[];
  rooms: JsonRecord[];
  fee_items: JsonRecord[];
  discount_types: JsonRecord[];
  instructors: JsonRecord[];
}

export interface Student {
  id: string;
  student_no: number;
  full_name: string;
  phone: string;
  phone2: string | null;
  guardian_name: string | null;
  guardian_phone: string | null;
  gender: string | null;
  status: string;
  created_at: string;
}

export interface StudentListRow extends Student {
  balance: number;
  active_enrollments: number;
}

export interface ReceiptView {
  id: string;
  serial: string;
  issued_at: string;
  student_id: string;
  student_name: string;
  description: string;
  amount: number;
  method: "cash" | "transfer";
  transfer_ref: string | null;
  status: "valid" | "void";
  allocations: Array<{ label: string; amount: number }>;
  credit_added: number;
  balance_after: number;
  issued_by: string;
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

export interface PaymentIn {
  student_id: string;
  amount: number;
  method: "cash" | "transfer";
  transfer_ref?: string;
}

export interface CreditRefundIn {
  student_id: string;
  amount: number;
  method: "cash" | "transfer";
  transfer_ref?: string;
  reason: string;
}

export interface ReportParamsIn {
  from?: string;
  to?: string;
  date?: string;
  group_id?: string;
}
