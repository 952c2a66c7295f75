// The typed command map: every native command the page calls, with the argument object it sends and
// the schema of the result it gets back. `invoke_command`, `NativeBackend` and the cache upkeep
// table are typed from it, so a misspelt command name, argument key or result field fails type
// checking; a unit test holds its names to the program's own list, and the browser tests parse every
// real answer with its schema.
import {
  AppInfoSchema, CashDaySchema, CatalogListsSchema, CenterProfileSchema, CourseSchema, CreditRefundResultSchema,
  DuplicateWarningSchema, EnrollCommitResultSchema, EnrollQuoteSchema, ExpenseCategorySchema, ExpenseViewSchema,
  ExportedFileSchema, GroupConflictSchema, GroupDetailSchema, HomeDashboardSchema, InstructorBalanceSchema,
  InstructorSchema, InstructorStatementSchema, LogPageSchema, LogUserSchema, MoneyAccountViewSchema,
  PaymentPreviewSchema, PayoutViewSchema, PeriodLockViewSchema, PermissionCatalogSchema, PrefsSchema,
  ReceiptViewSchema, ReportTableSchema, RoomSchema, SignedInUserSchema, StaffUserRowSchema, StudentCreatedSchema,
  StudentListRowSchema, StudentProfileSchema, SystemCheckSchema, TimetableRowSchema, TransferViewSchema,
  type GroupStatus, type ReportKind,
} from "./records";
import { z } from "./schema";
import type {
  AdjustIn, ApprovalIn, CategoryIn, CenterPatch, CourseIn, CreditRefundIn, EnrollIn, ExpenseIn, GroupIn,
  InstructorIn, LogQueryIn, ManagerInput, MoneyAccountIn, OpeningIn, PaymentIn, PayoutIn, PrefsPatch,
  ReportParamsIn, RoomIn, StaffInputIn, StudentIn, TransferIn,
} from "./types";

/** The argument object of a command that takes none. */
export type NoArgs = Record<string, never>;

/** One command: its argument type (carried by the type only) and the schema of its result. */
export interface CommandShape<Args extends object, Result extends z.ZodType> {
  readonly result: Result;
  /** Never set: it only carries the argument type. */
  readonly args?: Args;
}

function command<Args extends object = NoArgs>() {
  return <Result extends z.ZodType>(result: Result): CommandShape<Args, Result> => ({ result });
}

const nothing = z.null();
const list = <T extends z.ZodType>(item: T) => z.array(item);
type Approval = { approval: ApprovalIn | null };

export const COMMANDS = {
  // start-up, sign-in and system
  app_info: command()(AppInfoSchema),
  setup_create_manager: command<{ input: ManagerInput }>()(SignedInUserSchema),
  setup_system_check: command()(SystemCheckSchema),
  auth_login: command<{ username: string; password: string }>()(SignedInUserSchema),
  auth_logout: command()(nothing),
  auth_current: command()(SignedInUserSchema.nullable()),

  // staff, permissions and the activity log
  log_query: command<{ query: LogQueryIn | null }>()(LogPageSchema),
  log_users: command()(list(LogUserSchema)),
  staff_list: command()(list(StaffUserRowSchema)),
  staff_save: command<{ input: StaffInputIn }>()(StaffUserRowSchema),
  staff_reset_password: command<{ id: string; new_password: string }>()(nothing),
  permissions_catalog: command()(PermissionCatalogSchema),

  // money accounts, expenses, transfers, cash close and day locks
  money_accounts_list: command()(list(MoneyAccountViewSchema)),
  money_account_save: command<{ input: MoneyAccountIn }>()(MoneyAccountViewSchema),
  opening_balance_set: command<{ input: OpeningIn }>()(MoneyAccountViewSchema),
  expense_categories_list: command()(list(ExpenseCategorySchema)),
  expense_category_save: command<{ input: CategoryIn }>()(ExpenseCategorySchema),
  expenses_list: command<{ from: string | null; to: string | null }>()(list(ExpenseViewSchema)),
  expense_create: command<{ input: ExpenseIn }>()(ExpenseViewSchema),
  expense_reverse: command<{ id: string } & Approval>()(ExpenseViewSchema),
  transfers_list: command<{ from: string | null; to: string | null }>()(list(TransferViewSchema)),
  transfer_create: command<{ input: TransferIn }>()(TransferViewSchema),
  cash_close_preview: command<{ date: string; money_account_id: string | null }>()(CashDaySchema),
  cash_close_commit: command<{ date: string; counted: number; note: string; money_account_id: string | null }>()(
    CashDaySchema,
  ),
  period_lock_get: command()(PeriodLockViewSchema),
  period_lock_through: command<{ through: string }>()(PeriodLockViewSchema),
  period_reopen: command<{ date: string } & Approval>()(PeriodLockViewSchema),

  // centre, preferences and catalogue
  center_get: command()(CenterProfileSchema.nullable()),
  center_save: command<{ patch: CenterPatch }>()(CenterProfileSchema),
  prefs_get: command()(PrefsSchema),
  prefs_set: command<{ patch: PrefsPatch }>()(PrefsSchema),
  catalog_lists: command()(CatalogListsSchema),
  course_save: command<{ input: CourseIn }>()(CourseSchema),
  room_save: command<{ input: RoomIn }>()(RoomSchema),

  // students
  students_list: command<{ owing: boolean }>()(list(StudentListRowSchema)),
  students_search: command<{ q: string }>()(list(StudentListRowSchema)),
  student_check_duplicates: command<{ fullName: string; phone: string }>()(list(DuplicateWarningSchema)),
  student_create: command<{ input: StudentIn }>()(StudentCreatedSchema),
  student_get: command<{ id: string }>()(StudentProfileSchema),

  // class groups and timetable
  groups_list: command<{ status: GroupStatus | null }>()(list(GroupDetailSchema)),
  group_conflicts: command<{ input: GroupIn }>()(list(GroupConflictSchema)),
  group_save: command<{ input: GroupIn }>()(GroupDetailSchema),
  group_set_status: command<{ id: string; status: GroupStatus; reason: string | null }>()(GroupDetailSchema),
  timetable: command<{ from: string; to: string }>()(list(TimetableRowSchema)),

  // enrolment, payments, receipts and credit
  enroll_preview: command<{ input: EnrollIn }>()(EnrollQuoteSchema),
  enroll_commit: command<{ input: EnrollIn } & Approval>()(EnrollCommitResultSchema),
  payment_preview: command<{ studentId: string; amount: number }>()(PaymentPreviewSchema),
  payment_commit: command<{ input: PaymentIn }>()(ReceiptViewSchema),
  receipt_get: command<{ id: string }>()(ReceiptViewSchema),
  receipts_list: command<{ date: string | null; studentId: string | null }>()(list(ReceiptViewSchema)),
  receipt_void: command<{ id: string } & Approval>()(ReceiptViewSchema),
  credit_refund: command<{ input: CreditRefundIn } & Approval>()(CreditRefundResultSchema),

  // instructors and pay
  instructor_save: command<{ input: InstructorIn }>()(InstructorSchema),
  instructor_balances: command()(list(InstructorBalanceSchema)),
  instructor_statement: command<{ id: string; first_earnings?: number }>()(InstructorStatementSchema),
  earning_adjust: command<{ input: AdjustIn }>()(InstructorStatementSchema),
  payout_create: command<{ input: PayoutIn }>()(PayoutViewSchema),
  payout_get: command<{ id: string }>()(PayoutViewSchema),

  // dashboard and reports
  home: command()(HomeDashboardSchema),
  report_run: command<{ kind: ReportKind; params: ReportParamsIn; first_rows?: number }>()(ReportTableSchema),
  report_export: command<{ kind: ReportKind; params: ReportParamsIn }>()(ExportedFileSchema),
  open_path: command<{ path: string }>()(nothing),
} as const;

export type CommandName = keyof typeof COMMANDS;

export type CommandArgs<N extends CommandName> = (typeof COMMANDS)[N] extends CommandShape<infer Args, z.ZodType> ? Args : never;

export type CommandResult<N extends CommandName> = z.infer<(typeof COMMANDS)[N]["result"]>;

/** The arguments of a call: optional for a command that takes none. */
export type CallArgs<N extends CommandName> = NoArgs extends CommandArgs<N> ? [args?: CommandArgs<N>] : [args: CommandArgs<N>];

export const COMMAND_NAMES = Object.keys(COMMANDS) as CommandName[];

export function is_command_name(name: string): name is CommandName {
  return Object.hasOwn(COMMANDS, name);
}

/** Checks a real answer of a command against its schema: the list of mismatches, empty when it fits. */
export function contract_mismatches(name: CommandName, answer: unknown): string[] {
  const parsed = COMMANDS[name].result.safeParse(answer);
  if (parsed.success) return [];
  return parsed.error.issues.map((issue) => `${name}: ${issue.path.join(".") || "(answer)"}: ${issue.message}`);
}
