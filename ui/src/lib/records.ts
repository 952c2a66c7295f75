// Every record the native commands answer, described once: a zod schema per record, whose inferred
// type is the record's TypeScript type. The browser tests parse each real answer with these schemas
// (the contract test), so a key the page expects and the program does not send fails there. Objects
// are strict: a key the program sends and the page does not know fails too. The page itself hands
// results on untouched; it does not parse them at run time.
import { PERMISSION_KEYS, ROLES } from "./permissions";
import { whole, z } from "./schema";

const text = z.string();
/** A YYYY-MM-DD date, a UTC timestamp or a HH:MM time: texts whose form the native side fixes. */
const date_text = z.string();
const permission_key = z.enum(PERMISSION_KEYS);

export const PaymentMethodSchema = z.enum(["cash", "transfer"]);
export type PaymentMethod = z.infer<typeof PaymentMethodSchema>;
export const PricingTypeSchema = z.enum(["fixed", "monthly"]);
export type PricingType = z.infer<typeof PricingTypeSchema>;
export const CatalogStatusSchema = z.enum(["active", "archived"]);
export const GroupStatusSchema = z.enum(["planned", "open", "completed", "cancelled"]);
export type GroupStatus = z.infer<typeof GroupStatusSchema>;
export const InstallmentStateSchema = z.enum(["paid", "partial", "due", "overdue", "frozen"]);
export const RoleSchema = z.enum(ROLES);

// --- start-up, sign-in and staff

export const AppInfoSchema = z.strictObject({
  version: text,
  data_dir: text,
  schema_version: whole,
  device_series: text,
  needs_setup: z.boolean(),
  center_name: text.nullable(),
});
export type AppInfo = z.infer<typeof AppInfoSchema>;

export const SignedInUserSchema = z.strictObject({
  id: text,
  full_name: text,
  username: text,
  role: RoleSchema,
  permissions: z.array(permission_key),
});
export type SignedInUser = z.infer<typeof SignedInUserSchema>;

export const SystemCheckSchema = z.strictObject({
  printers: z.array(text),
  default_printer: text.optional(),
  data_dir: text,
  disk_free_mb: whole.optional(),
  backup_dir: text.optional(),
  backup_dir_ok: z.boolean(),
  backup_same_drive: z.boolean(),
});
export type SystemCheck = z.infer<typeof SystemCheckSchema>;

export const StaffUserRowSchema = z.strictObject({
  id: text,
  full_name: text,
  username: text,
  role: RoleSchema,
  status: z.enum(["active", "disabled"]),
  last_login_at: date_text.optional(),
  permissions: z.array(permission_key),
  overrides: z.partialRecord(permission_key, z.boolean()),
});
export type StaffUserRow = z.infer<typeof StaffUserRowSchema>;

export const PermissionCatalogSchema = z.strictObject({
  groups: z.array(
    z.strictObject({
      key: text,
      label: text,
      permissions: z.array(
        z.strictObject({
          key: permission_key,
          label: text,
          hint: text.optional(),
          needs_approval: z.literal(true).optional(),
          manager_only: z.literal(true).optional(),
        }),
      ),
    }),
  ),
  roles: z.array(z.strictObject({ role: RoleSchema, label: text, description: text, grants: z.array(permission_key) })),
});
export type PermissionCatalog = z.infer<typeof PermissionCatalogSchema>;

export const LogEntrySchema = z.strictObject({
  id: text,
  at: date_text,
  user_id: text.nullable(),
  user_name: text.nullable(),
  action: text,
  category: z.enum(["money", "pay", "students", "catalog", "people", "users", "settings"]),
  summary_ar: text,
  entity: text.nullable(),
  entity_id: text.nullable(),
  approved_by: text.nullable(),
  approval_reason: text.nullable(),
});
export const LogPageSchema = z.strictObject({ entries: z.array(LogEntrySchema), has_more: z.boolean() });
export type LogPage = z.infer<typeof LogPageSchema>;
export const LogUserSchema = z.strictObject({ id: text, full_name: text });

// --- ledger, money accounts and expenses

export const MoneyAccountViewSchema = z.strictObject({
  account_no_masked: text.nullable(),
  active: z.boolean(),
  balance: whole,
  bank_name: text.nullable(),
  id: text,
  kind: z.enum(["cash", "bank"]),
  name: text,
  opening_set: z.boolean(),
});
export type MoneyAccountView = z.infer<typeof MoneyAccountViewSchema>;

export const ExpenseCategorySchema = z.strictObject({
  account_code: whole,
  active: z.boolean(),
  builtin: z.boolean(),
  id: text,
  name: text,
});
export type ExpenseCategory = z.infer<typeof ExpenseCategorySchema>;

export const ExpenseViewSchema = z.strictObject({
  id: text,
  date: date_text,
  category_id: text,
  category: text,
  paid_to: text.nullable(),
  note: text.nullable(),
  amount: whole,
  method: PaymentMethodSchema,
  money_account_name: text,
  transfer_ref: text.nullable(),
  serial: text,
  status: z.enum(["valid", "reversed"]),
  reversed_reason: text.nullable(),
  created_by: text,
});
export type ExpenseView = z.infer<typeof ExpenseViewSchema>;

export const TransferViewSchema = z.strictObject({
  id: text,
  date: date_text,
  from_name: text,
  to_name: text,
  by: text,
  note: text.nullable(),
  amount: whole,
});
export type TransferView = z.infer<typeof TransferViewSchema>;

export const CashDaySchema = z.strictObject({
  date: date_text,
  money_account_id: text,
  opening: whole,
  cash_in: whole,
  cash_out: whole,
  expected: whole,
  lines: z.array(
    z.strictObject({
      kind: z.enum(["receipts", "expenses", "payouts", "refunds", "transfers_in", "transfers_out", "adjustments"]),
      label: text,
      amount: whole,
    }),
  ),
  locked: z.boolean(),
  closed: z
    .strictObject({ expected: whole, counted: whole, difference: whole, by: text, note: text.nullable(), at: date_text })
    .nullable(),
  stale: z.boolean(),
});
export type CashDay = z.infer<typeof CashDaySchema>;

export const PeriodLockViewSchema = z.strictObject({
  through_date: date_text.nullable(),
  reopened: z.array(z.strictObject({ date: date_text, reason: text, by: text, approved_by: text, at: date_text })),
});
export type PeriodLockView = z.infer<typeof PeriodLockViewSchema>;

// --- centre, preferences and catalogue

export const ReceiptPaperSchema = z.enum(["80mm", "58mm", "a4"]);
export type ReceiptPaper = z.infer<typeof ReceiptPaperSchema>;

export const CenterProfileSchema = z.strictObject({
  name: text,
  city: text,
  address: text.optional(),
  phones: z.array(text),
  email: text.optional(),
  logo_data_url: text.optional(),
  accent_primary: text,
  receipt_footer: text.optional(),
  digits: z.enum(["western", "arabic_indic"]),
  show_zero_decimals: z.boolean(),
  billing: z.strictObject({ first_month_mode: text, default_refund_policy: text, refund_value: whole.optional() }),
  printers: z.strictObject({ receipt_paper: ReceiptPaperSchema }),
});
export type CenterProfile = z.infer<typeof CenterProfileSchema>;

export const TimeFormatSchema = z.enum(["24h", "12h"]);
/** Every stored preference, key to stored JSON value; the page reads `time_format`. */
export const PrefsSchema = z.looseObject({ time_format: TimeFormatSchema.optional() });
export type Prefs = z.infer<typeof PrefsSchema>;

/** A person's pay rule for a group, tagged by `kind` (amounts in dirhams, percentages in basis points). */
export const PayRuleSchema = z.discriminatedUnion("kind", [
  z.strictObject({ kind: z.literal("percent_collected"), percent_bp: whole }),
  z.strictObject({ kind: z.literal("percent_billed"), percent_bp: whole }),
  z.strictObject({ kind: z.literal("per_hour"), rate: whole }),
  z.strictObject({ kind: z.literal("per_session"), rate: whole }),
  z.strictObject({ kind: z.literal("fixed"), amount: whole, when: z.enum(["on_group_start", "monthly"]) }),
]);
export type PayRule = z.infer<typeof PayRuleSchema>;

export const CourseSchema = z.strictObject({
  id: text,
  name: text,
  category: text.nullable(),
  pricing_type: PricingTypeSchema,
  default_price: whole,
  default_sessions: whole.nullable(),
  status: CatalogStatusSchema,
});
export type Course = z.infer<typeof CourseSchema>;

export const RoomSchema = z.strictObject({ id: text, name: text, capacity: whole, status: CatalogStatusSchema });
export type Room = z.infer<typeof RoomSchema>;

export const InstructorSchema = z.strictObject({
  // Null for a user who may not see pay (as is `salary`).
  default_pay_rule: PayRuleSchema.nullable(),
  full_name: text,
  id: text,
  job_title: text.nullable(),
  kind: z.enum(["instructor", "staff"]),
  phone: text,
  salary: z.strictObject({ amount: whole, start_date: date_text }).nullable(),
  specialties: text.nullable(),
  status: CatalogStatusSchema,
});
export type Instructor = z.infer<typeof InstructorSchema>;

export const FeeItemSchema = z.strictObject({ id: text, name: text, default_price: whole, active: z.boolean() });
export type FeeItem = z.infer<typeof FeeItemSchema>;

export const DiscountTypeSchema = z.strictObject({
  id: text,
  name: text,
  kind: z.enum(["percent", "fixed"]),
  value: whole,
  scope: z.enum(["once", "every_month"]),
  active: z.boolean(),
});
export type DiscountType = z.infer<typeof DiscountTypeSchema>;

export const CatalogListsSchema = z.strictObject({
  courses: z.array(CourseSchema),
  rooms: z.array(RoomSchema),
  instructors: z.array(InstructorSchema),
  fee_items: z.array(FeeItemSchema),
  discount_types: z.array(DiscountTypeSchema),
});
export type CatalogLists = z.infer<typeof CatalogListsSchema>;

// --- students

export const StudentSchema = z.strictObject({
  id: text,
  student_no: whole,
  full_name: text,
  phone: text,
  phone2: text.nullable(),
  guardian_name: text.nullable(),
  guardian_phone: text.nullable(),
  gender: z.enum(["male", "female"]).nullable(),
  status: z.enum(["active", "archived"]),
  created_at: date_text,
});
export type Student = z.infer<typeof StudentSchema>;

export const StudentListRowSchema = z.strictObject({ ...StudentSchema.shape, balance: whole, active_enrollments: whole });
export type StudentListRow = z.infer<typeof StudentListRowSchema>;

export const DuplicateWarningSchema = z.strictObject({
  student: z.strictObject({ id: text, full_name: text, phone: text, student_no: whole }),
  reason: z.enum(["same_phone", "similar_name"]),
});
export type DuplicateWarning = z.infer<typeof DuplicateWarningSchema>;

export const StudentCreatedSchema = z.strictObject({ student: StudentSchema, duplicate_warnings: z.array(DuplicateWarningSchema) });
export type StudentCreated = z.infer<typeof StudentCreatedSchema>;

// --- enrolment, payments and receipts

export const ReceiptViewSchema = z.strictObject({
  id: text,
  serial: text,
  issued_at: date_text,
  student_id: text,
  student_name: text,
  description: text,
  amount: whole,
  method: PaymentMethodSchema,
  transfer_ref: text.nullable(),
  status: z.enum(["valid", "void"]),
  allocations: z.array(z.strictObject({ label: text, amount: whole })),
  credit_added: whole,
  balance_after: whole,
  issued_by: text,
});
export type ReceiptView = z.infer<typeof ReceiptViewSchema>;

export const ProfileEnrollmentSchema = z.strictObject({
  id: text,
  group_id: text,
  group_name: text,
  course_name: text,
  pricing_type: PricingTypeSchema,
  status: z.enum(["active", "frozen", "moved", "withdrawn", "stopped", "completed"]),
  net_total: whole,
  paid: whole,
  remaining: whole,
  // The owning command calls an instalment's state `status`; the front-desk Parts read `state`.
  installments: z.array(
    z.strictObject({ seq: whole, due_date: date_text, amount: whole, paid: whole, status: InstallmentStateSchema }),
  ),
  monthly_fee: whole.nullable(),
  billing_day: whole.nullable(),
});
export type ProfileEnrollment = z.infer<typeof ProfileEnrollmentSchema>;

export const TimelineEventSchema = z.discriminatedUnion("kind", [
  z.strictObject({
    kind: z.literal("payment"),
    at: date_text,
    serial: text.nullable(),
    amount: whole.nullable(),
    method: PaymentMethodSchema.nullable(),
  }),
  z.strictObject({ kind: z.literal("void"), at: date_text, serial: text.nullable(), reason: text }),
  z.strictObject({ kind: z.literal("enrolled"), at: date_text, group: text, amount: whole }),
]);
export type TimelineEvent = z.infer<typeof TimelineEventSchema>;

export const StudentProfileSchema = z.strictObject({
  student: StudentSchema,
  balance: whole,
  credit: whole,
  /** What is still unpaid on the instalments that fall due after today (fees and charges included). */
  due_later: whole,
  enrollments: z.array(ProfileEnrollmentSchema),
  receipts: z.array(ReceiptViewSchema),
  timeline: z.array(TimelineEventSchema),
});
export type StudentProfile = z.infer<typeof StudentProfileSchema>;

export const EnrollQuoteSchema = z.strictObject({
  lines: z.array(z.strictObject({ label: text, amount: whole, kind: z.enum(["price", "discount", "fee"]) })),
  total: whole,
  installments: z.array(z.strictObject({ seq: whole, due_date: date_text, amount: whole })),
  monthly: z.strictObject({ fee: whole, first_month: whole, billing_day: whole }).nullable(),
  needs_approval: z.boolean(),
  group_full: z.boolean(),
});
export type EnrollQuote = z.infer<typeof EnrollQuoteSchema>;

export const EnrollCommitResultSchema = z.strictObject({
  enrollment: z.strictObject({ id: text }),
  receipt: ReceiptViewSchema.nullable(),
});
export type EnrollCommitResult = z.infer<typeof EnrollCommitResultSchema>;

export const PaymentPreviewSchema = z.strictObject({
  allocations: z.array(z.strictObject({ amount: whole, charge_id: text, label: text })),
  balance_after: whole,
  credit_added: whole,
  open_charges: z.array(
    z.strictObject({ due_date: date_text, id: text, label: text, remaining: whole, state: z.enum(["due", "overdue"]) }),
  ),
  student_balance: whole,
});
export type PaymentPreview = z.infer<typeof PaymentPreviewSchema>;

export const CreditRefundResultSchema = z.strictObject({
  serial: text,
  amount: whole,
  method: PaymentMethodSchema,
  student_name: text,
  issued_at: date_text,
});
export type CreditRefundResult = z.infer<typeof CreditRefundResultSchema>;

// --- class groups and schedule

export const GroupDetailSchema = z.strictObject({
  capacity: whole,
  course_id: text,
  course_name: text,
  end_date: date_text.nullable(),
  enrolled: whole,
  id: text,
  instructor_id: text,
  instructor_name: text,
  name: text,
  pay_rule: PayRuleSchema.nullable(),
  price: whole,
  pricing_type: PricingTypeSchema,
  slots: z.array(z.strictObject({ end: date_text, room_id: text, start: date_text, weekday: whole })),
  start_date: date_text,
  status: GroupStatusSchema,
  waiting: whole,
});
export type GroupDetail = z.infer<typeof GroupDetailSchema>;

export const GroupConflictSchema = z.strictObject({
  end: date_text,
  kind: z.enum(["self", "instructor", "room"]),
  message_ar: text,
  other_group_id: text.optional(),
  other_group_name: text,
  start: date_text,
  weekday: whole,
});
export type GroupConflict = z.infer<typeof GroupConflictSchema>;

export const TimetableRowSchema = z.strictObject({
  course_name: text,
  date: date_text,
  end: date_text,
  group_id: text,
  group_name: text,
  instructor_name: text,
  room_id: text.nullable(),
  room_name: text,
  session_id: text,
  start: date_text,
  status: z.enum(["scheduled", "held", "cancelled"]),
});
export type TimetableRow = z.infer<typeof TimetableRowSchema>;

// --- instructors and pay

export const InstructorBalanceSchema = z.strictObject({
  by_group: z.array(z.strictObject({ earned: whole, group_id: text, group_name: text, rule: PayRuleSchema })),
  earned: whole,
  instructor_id: text,
  instructor_name: text,
  job_title: text.nullable(),
  kind: z.enum(["instructor", "staff"]),
  owed: whole,
  paid: whole,
});
export type InstructorBalance = z.infer<typeof InstructorBalanceSchema>;

export const PayoutViewSchema = z.strictObject({
  amount: whole,
  id: text,
  instructor_id: text,
  instructor_name: text,
  issued_by_name: text,
  method: PaymentMethodSchema,
  note: text.nullable(),
  owed_after: whole,
  owed_before: whole,
  paid_at: date_text,
  serial: text,
  status: z.enum(["valid", "void"]),
  transfer_ref: text.nullable(),
});
export type PayoutView = z.infer<typeof PayoutViewSchema>;

export const InstructorStatementSchema = z.strictObject({
  balance: InstructorBalanceSchema,
  earnings: z.array(
    z.strictObject({
      amount: whole,
      at: date_text,
      description_ar: text,
      group_name: text,
      id: text,
      source: z.enum(["payment", "charge", "session", "fixed", "salary", "adjustment"]),
    }),
  ),
  payouts: z.array(PayoutViewSchema),
  /** Present when only the newest earnings were asked for: the number of every earning. */
  earning_count: whole.optional(),
});
export type InstructorStatement = z.infer<typeof InstructorStatementSchema>;

// --- dashboard and reports

export const HomeDashboardSchema = z.strictObject({
  sessions: z.array(
    z.strictObject({
      group_id: text,
      group_name: text,
      course_name: text,
      start: date_text,
      end: date_text,
      room_name: text,
      instructor_name: text,
      students: whole,
      state: z.enum(["upcoming", "now", "done"]),
    }),
  ),
  cash: z.strictObject({ cash: whole, transfer: whole, receipts: whole, expenses: whole }),
  dues: z.array(
    z.strictObject({
      student_id: text,
      student_name: text,
      label: text,
      amount: whole,
      due_date: date_text,
      days_late: whole,
      frieze: z.array(InstallmentStateSchema),
    }),
  ),
  recent_receipts: z.array(ReceiptViewSchema),
});
export type HomeDashboard = z.infer<typeof HomeDashboardSchema>;

export const REPORT_KINDS = [
  "daily_cash", "income_expense", "profit_by_group", "expenses_by_category", "fee_items_income", "discounts",
  "refunds", "voided_receipts", "dues_ageing", "unpaid_months", "enrollments", "instructor_dues", "balances",
] as const;
export type ReportKind = (typeof REPORT_KINDS)[number];

export const ReportTableSchema = z.strictObject({
  kind: z.enum(REPORT_KINDS),
  title: text,
  subtitle: text.optional(),
  columns: z.array(z.strictObject({ key: text, label: text, kind: z.enum(["text", "money", "number", "date", "percent"]) })),
  rows: z.array(z.record(text, z.union([whole, text, z.null()]))),
  totals: z.record(text, whole).optional(),
  notes: z.array(text),
  generated_at: date_text,
  /** Every row's count, answered when only the first rows were asked for. */
  row_count: whole.optional(),
});
export type ReportTable = z.infer<typeof ReportTableSchema>;

export const ExportedFileSchema = z.strictObject({ path: text });
