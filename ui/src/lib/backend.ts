// `NativeBackend`: one method per native command, each building the command's argument object and
// calling `invoke_command`; arguments and results are typed by the command map. Beyond that it
// shares one catalogue read and assembles the session.
import { createContext, useContext } from "react";
import { invoke_command, invoke_command_text, UiError } from "./bridge";
import type { CallArgs, CommandName, CommandResult } from "./commands";
import type {
  AdjustIn, ApprovalIn, CatalogLists, CategoryIn, CenterPatch, CenterProfile, CenterUpdate, CenterView, CourseIn,
  CreditRefundIn, EnrollIn, ExpenseIn, GroupIn, GroupStatus, InstructorIn, LogQueryIn, ManagerInput, MoneyAccountIn,
  OpeningIn, PaymentIn, PayoutIn, ReportKind, ReportParamsIn, RoomIn, SessionView, StaffInputIn, StudentIn,
  TimeFormat, TransferIn,
} from "./types";

const to_time_format = (value: unknown): TimeFormat => (value === "12h" ? "12h" : "24h");

/** The centre record while none has been stored (first run). */
export function default_center(center_name: string | null | undefined): CenterProfile {
  return {
    name: center_name ?? "",
    city: "",
    phones: [],
    accent_primary: "#a8231c",
    digits: "western",
    show_zero_decimals: true,
    billing: { first_month_mode: "full", default_refund_policy: "ask" },
    printers: { receipt_paper: "80mm" },
  };
}

export const SIGN_IN_FIRST = "سجّل الدخول أولاً.";

type DateRange = { from?: string | null; to?: string | null };

/** The calls of a command through the client: its name, its arguments, its typed result. */
const call = <N extends CommandName>(cmd: N, ...args: CallArgs<N>): Promise<CommandResult<N>> => invoke_command(cmd, ...args);

export class NativeBackend {
  /** The shared `catalog_lists` read, pending or done; dropped after a catalogue save or a failure. */
  private lists: Promise<CatalogLists> | null = null;

  // --- start-up, sign-in and system
  appInfo = () => call("app_info");
  currentUser = () => call("auth_current");
  login = (username: string, password: string) => call("auth_login", { username, password });
  logout = async (): Promise<void> => {
    await call("auth_logout");
  };
  createFirstManager = (input: ManagerInput) => call("setup_create_manager", { input });
  systemCheck = () => call("setup_system_check");

  // --- students
  searchStudents = (text: string) => call("students_search", { q: text });
  listStudents = (filter?: { status?: string }) => call("students_list", { owing: filter?.status === "owing" });
  getStudent = (id: string) => call("student_get", { id });
  checkDuplicates = (student: { full_name: string; phone: string }) =>
    call("student_check_duplicates", { fullName: student.full_name, phone: student.phone });
  createStudent = (input: StudentIn) => call("student_create", { input });

  // --- catalogue, groups and timetable
  catalog = (): Promise<CatalogLists> => {
    if (this.lists) return this.lists;
    const read = call("catalog_lists");
    this.lists = read;
    // A failed read must not stick: the next list call asks again.
    read.catch(() => {
      if (this.lists === read) this.lists = null;
    });
    return read;
  };
  /** Forgets the shared catalogue read (after a catalogue save, or when the whole cache is dropped). */
  dropCatalog = () => {
    this.lists = null;
  };
  listCourses = async () => (await this.catalog()).courses;
  listRooms = async () => (await this.catalog()).rooms;
  listInstructors = async () => (await this.catalog()).instructors;
  listFeeItems = async () => (await this.catalog()).fee_items;
  listDiscountTypes = async () => (await this.catalog()).discount_types;
  /** A catalogue save; only a success drops the shared catalogue read. */
  private thenDropCatalog = async <T>(save: Promise<T>): Promise<T> => {
    const result = await save;
    this.lists = null;
    return result;
  };
  saveCourse = (input: CourseIn) => this.thenDropCatalog(call("course_save", { input }));
  saveRoom = (input: RoomIn) => this.thenDropCatalog(call("room_save", { input }));
  saveInstructor = (input: InstructorIn) => this.thenDropCatalog(call("instructor_save", { input }));
  listGroups = (filter?: { status?: GroupStatus | null }) => call("groups_list", { status: filter?.status ?? null });
  checkGroupConflicts = (input: GroupIn) => call("group_conflicts", { input });
  saveGroup = (input: GroupIn) => call("group_save", { input });
  setGroupStatus = (id: string, status: GroupStatus, reason?: string | null) =>
    call("group_set_status", { id, status, reason: reason ?? null });
  timetable = (from: string, to: string) => call("timetable", { from, to });

  // --- money accounts, expenses, transfers, cash close and day locks
  listMoneyAccounts = () => call("money_accounts_list");
  saveMoneyAccount = (input: MoneyAccountIn) => call("money_account_save", { input });
  setOpeningBalance = (input: OpeningIn) => call("opening_balance_set", { input });
  listExpenseCategories = () => call("expense_categories_list");
  saveExpenseCategory = (input: CategoryIn) => call("expense_category_save", { input });
  listExpenses = (range?: DateRange) => call("expenses_list", { from: range?.from ?? null, to: range?.to ?? null });
  createExpense = (input: ExpenseIn) => call("expense_create", { input });
  reverseExpense = (id: string, approval?: ApprovalIn | null) => call("expense_reverse", { id, approval: approval ?? null });
  listTransfers = (range?: DateRange) => call("transfers_list", { from: range?.from ?? null, to: range?.to ?? null });
  createTransfer = (input: TransferIn) => call("transfer_create", { input });
  cashClosePreview = (date: string, money_account_id?: string | null) =>
    call("cash_close_preview", { date, money_account_id: money_account_id ?? null });
  cashCloseCommit = (date: string, counted: number, note: string, money_account_id?: string | null) =>
    call("cash_close_commit", { date, counted, note, money_account_id: money_account_id ?? null });
  periodLock = () => call("period_lock_get");
  lockThrough = (date: string) => call("period_lock_through", { through: date });
  reopenDay = (date: string, approval?: ApprovalIn | null) => call("period_reopen", { date, approval: approval ?? null });

  // --- enrolment, payments, receipts and credit
  enrollPreview = (input: EnrollIn) => call("enroll_preview", { input });
  enrollCommit = (input: EnrollIn, approval?: ApprovalIn | null) => call("enroll_commit", { input, approval: approval ?? null });
  paymentPreview = (studentId: string, amount: number) => call("payment_preview", { studentId, amount });
  paymentCommit = (input: PaymentIn) => call("payment_commit", { input });
  getReceipt = (id: string) => call("receipt_get", { id });
  listReceipts = (filter?: { date?: string | null; student_id?: string | null }) =>
    call("receipts_list", { date: filter?.date ?? null, studentId: filter?.student_id ?? null });
  voidReceipt = (id: string, approval?: ApprovalIn | null) => call("receipt_void", { id, approval: approval ?? null });
  refundCredit = (input: CreditRefundIn, approval?: ApprovalIn | null) =>
    call("credit_refund", { input, approval: approval ?? null });

  // --- instructors and pay
  instructorBalances = () => call("instructor_balances");
  instructorStatement = (id: string) => call("instructor_statement", { id });
  /** The statement with only its newest `earnings` earnings (the balance and payouts whole) and their count. */
  instructorStatementFirst = (id: string, earnings: number) => call("instructor_statement", { id, first_earnings: earnings });
  createPayout = (input: PayoutIn) => call("payout_create", { input });
  adjustEarning = (input: AdjustIn) => call("earning_adjust", { input });
  getPayout = (id: string) => call("payout_get", { id });

  // --- dashboard and reports
  home = () => call("home");
  report = (kind: ReportKind, params: ReportParamsIn) => call("report_run", { kind, params });
  /** The report with only its first `rows` rows (its totals and notes still over every row) and its row count. */
  reportFirstRows = (kind: ReportKind, params: ReportParamsIn, rows: number) => call("report_run", { kind, params, first_rows: rows });
  /** The whole report as its JSON text, unparsed: a long one is parsed off the page's thread. */
  reportText = (kind: ReportKind, params: ReportParamsIn) => invoke_command_text("report_run", { kind, params });
  exportReport = (kind: ReportKind, params: ReportParamsIn) => call("report_export", { kind, params });
  openPath = (path: string) => call("open_path", { path });

  // --- staff, permissions and the activity log
  listStaff = () => call("staff_list");
  permissionCatalog = () => call("permissions_catalog");
  saveStaff = (input: StaffInputIn) => call("staff_save", { input });
  resetStaffPassword = (id: string, password: string) => call("staff_reset_password", { id, new_password: password });
  activityLog = (query: LogQueryIn) => call("log_query", { query });
  activityUsers = () => call("log_users");

  // --- centre and preferences
  /** The stored centre record, or null before one is stored; readable before the first account exists. */
  storedCenter = () => call("center_get");

  /** The centre record (or its defaults before one is stored) with the given clock format. */
  center = async (time_format?: string): Promise<CenterView> => {
    const [stored, info] = await Promise.all([call("center_get"), call("app_info")]);
    const profile = stored ?? default_center(info.center_name);
    return { ...profile, time_format: to_time_format(time_format) };
  };

  /** The signed-in user with the centre; fails with `forbidden` when nobody is signed in. */
  session = async (): Promise<SessionView> => {
    const [user, prefs] = await Promise.all([this.currentUser(), call("prefs_get")]);
    if (!user) throw new UiError({ code: "forbidden", message_ar: SIGN_IN_FIRST });
    return { user, center: await this.center(prefs?.time_format) };
  };

  /**
   * Saves a settings change: the clock format goes to the preferences first, the rest to the centre
   * record. Not all-or-nothing: a saved clock format stays when the centre save then fails, and
   * `on_time_format_saved` hears of it as soon as it is stored.
   */
  updateCenter = async (update: CenterUpdate, on_time_format_saved?: (format: TimeFormat) => void): Promise<CenterView> => {
    const { time_format, ...rest } = update;
    let saved_format: unknown;
    if (time_format) {
      // The native side refuses any value but the two formats; the page sends what it was given.
      const prefs = await call("prefs_set", { patch: { time_format: time_format as TimeFormat } });
      saved_format = prefs?.time_format;
      // Stored now, whatever the centre save below answers.
      on_time_format_saved?.(to_time_format(saved_format));
    }
    if (Object.keys(rest).length > 0) {
      const patch: CenterPatch = { ...rest };
      // An absent logo value means "remove the logo", which the native side reads from "".
      if ("logo_data_url" in rest) patch.logo_data_url = typeof rest.logo_data_url === "string" ? rest.logo_data_url : "";
      await call("center_save", { patch });
    }
    if (saved_format === undefined) {
      try {
        saved_format = (await call("prefs_get"))?.time_format;
      } catch {
        saved_format = undefined;
      }
    }
    return this.center(typeof saved_format === "string" ? saved_format : undefined);
  };
}

export const BackendContext = createContext<NativeBackend | null>(null);

export function useBackend(): NativeBackend {
  const backend = useContext(BackendContext);
  if (!backend) throw new Error("BackendContext missing");
  return backend;
}
