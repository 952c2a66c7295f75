// `NativeBackend`: one method per native command, each building the command's argument object and
// calling `invoke_command`. Beyond that it shares one catalogue read and assembles the session.
import { createContext, useContext } from "react";
import { invoke_command, UiError } from "./bridge";
import type {
  AppInfo, ApprovalIn, CatalogLists, CenterPatch, CenterProfile, CenterUpdate, CenterView, CreditRefundIn,
  JsonRecord, ManagerInput, PaymentIn, ReceiptView, ReportParamsIn, SessionView, SignedInUser, StudentIn,
  StudentListRow, SystemCheck,
} from "./types";

type TimeFormat = CenterView["time_format"];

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

export class NativeBackend {
  /** The shared `catalog_lists` read, pending or done; dropped after a catalogue save or a failure. */
  private lists: Promise<CatalogLists> | null = null;

  // --- start-up, sign-in and system
  appInfo = () => invoke_command<AppInfo>("app_info");
  currentUser = () => invoke_command<SignedInUser | null>("auth_current");
  login = (username: string, password: string) => invoke_command<SignedInUser>("auth_login", { username, password });
  logout = async (): Promise<void> => {
    await invoke_command("auth_logout");
  };
  createFirstManager = (input: ManagerInput) => invoke_command<SignedInUser>("setup_create_manager", { input });
  systemCheck = () => invoke_command<SystemCheck>("setup_system_check");

  // --- students
  searchStudents = (text: string) => invoke_command<StudentListRow[]>("students_search", { q: text });
  listStudents = (filter?: { status?: string }) =>
    invoke_command<StudentListRow[]>("students_list", { owing: filter?.status === "owing" });
  getStudent = (id: string) => invoke_command<JsonRecord>("student_get", { id });
  checkDuplicates = (student: { full_name: string; phone: string }) =>
    invoke_command<JsonRecord[]>("student_check_duplicates", { fullName: student.full_name, phone: student.phone });
  createStudent = (input: StudentIn) => invoke_command<JsonRecord>("student_create", { input });

  // --- catalogue, groups and timetable
  catalog = (): Promise<CatalogLists> => {
    if (this.lists) return this.lists;
    const read = invoke_command<CatalogLists>("catalog_lists");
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
  private saveCatalogue = async <T>(cmd: "course_save" | "room_save" | "instructor_save", input: JsonRecord) => {
    const result = await invoke_command<T>(cmd, { input });
    this.lists = null;
    return result;
  };
  saveCourse = (input: JsonRecord) => this.saveCatalogue<JsonRecord>("course_save", input);
  saveRoom = (input: JsonRecord) => this.saveCatalogue<JsonRecord>("room_save", input);
  saveInstructor = (input: JsonRecord) => this.saveCatalogue<JsonRecord>("instructor_save", input);
  listGroups = (filter?: { status?: string | null }) =>
    invoke_command<JsonRecord[]>("groups_list", { status: filter?.status ?? null });
  checkGroupConflicts = (input: JsonRecord) => invoke_command<JsonRecord[]>("group_conflicts", { input });
  saveGroup = (input: JsonRecord) => invoke_command<JsonRecord>("group_save", { input });
  setGroupStatus = (id: string, status: string, reason?: string | null) =>
    invoke_command<JsonRecord>("group_set_status", { id, status, reason: reason ?? null });
  timetable = (from: string, to: string) => invoke_command<JsonRecord[]>("timetable", { from, to });

  // --- money accounts, expenses, transfers, cash close and day locks
  listMoneyAccounts = () => invoke_command<JsonRecord[]>("money_accounts_list");
  saveMoneyAccount = (input: JsonRecord) => invoke_command<JsonRecord>("money_account_save", { input });
  setOpeningBalance = (input: JsonRecord) => invoke_command<JsonRecord>("opening_balance_set", { input });
  listExpenseCategories = () => invoke_command<JsonRecord[]>("expense_categories_list");
  saveExpenseCategory = (input: JsonRecord) => invoke_command<JsonRecord>("expense_category_save", { input });
  listExpenses = (range?: { from?: string | null; to?: string | null }) =>
    invoke_command<JsonRecord[]>("expenses_list", { from: range?.from ?? null, to: range?.to ?? null });
  createExpense = (input: JsonRecord) => invoke_command<JsonRecord>("expense_create", { input });
  reverseExpense = (id: string, approval?: ApprovalIn | null) =>
    invoke_command<JsonRecord>("expense_reverse", { id, approval: approval ?? null });
  listTransfers = (range?: { from?: string | null; to?: string | null }) =>
    invoke_command<JsonRecord[]>("transfers_list", { from: range?.from ?? null, to: range?.to ?? null });
  createTransfer = (input: JsonRecord) => invoke_command<JsonRecord>("transfer_create", { input });
  cashClosePreview = (date: string, money_account_id?: string | null) =>
    invoke_command<JsonRecord>("cash_close_preview", { date, money_account_id: money_account_id ?? null });
  cashCloseCommit = (date: string, counted: number, note: string, money_account_id?: string | null) =>
    invoke_command<JsonRecord>("cash_close_commit", { date, counted, note, money_account_id: money_account_id ?? null });
  periodLock = () => invoke_command<JsonRecord>("period_lock_get");
  lockThrough = (date: string) => invoke_command<JsonRecord>("period_lock_through", { through: date });
  reopenDay = (date: string, approval?: ApprovalIn | null) =>
    invoke_command<JsonRecord>("period_reopen", { date, approval: approval ?? null });

  // --- enrolment, payments, receipts and credit
  enrollPreview = (input: JsonRecord) => invoke_command<JsonRecord>("enroll_preview", { input });
  enrollCommit = (input: JsonRecord, approval?: ApprovalIn | null) =>
    invoke_command<JsonRecord>("enroll_commit", { input, approval: approval ?? null });
  paymentPreview = (studentId: string, amount: number) =>
    invoke_command<JsonRecord>("payment_preview", { studentId, amount });
  paymentCommit = (input: PaymentIn) => invoke_command<ReceiptView>("payment_commit", { input });
  getReceipt = (id: string) => invoke_command<ReceiptView>("receipt_get", { id });
  listReceipts = (filter?: { date?: string | null; student_id?: string | null }) =>
    invoke_command<ReceiptView[]>("receipts_list", { date: filter?.date ?? null, studentId: filter?.student_id ?? null });
  voidReceipt = (id: string, approval?: ApprovalIn | null) =>
    invoke_command<ReceiptView>("receipt_void", { id, approval: approval ?? null });
  refundCredit = (input: CreditRefundIn, approval?: ApprovalIn | null) =>
    invoke_command<JsonRecord>("credit_refund", { input, approval: approval ?? null });

  // --- instructors and pay
  instructorBalances = () => invoke_command<JsonRecord[]>("instructor_balances");
  instructorStatement = (id: string) => invoke_command<JsonRecord>("instructor_statement", { id });
  createPayout = (input: JsonRecord) => invoke_command<JsonRecord>("payout_create", { input });
  adjustEarning = (input: JsonRecord) => invoke_command<JsonRecord>("earning_adjust", { input });
  getPayout = (id: string) => invoke_command<JsonRecord>("payout_get", { id });

  // --- dashboard and reports
  home = () => invoke_command<JsonRecord>("home");
  report = (kind: string, params: ReportParamsIn) => invoke_command<JsonRecord>("report_run", { kind, params });
  exportReport = (kind: string, params: ReportParamsIn) => invoke_command<JsonRecord>("report_export", { kind, params });
  openPath = (path: string) => invoke_command<JsonRecord>("open_path", { path });

  // --- staff, permissions and the activity log
  listStaff = () => invoke_command<JsonRecord[]>("staff_list");
  permissionCatalog = () => invoke_command<JsonRecord>("permissions_catalog");
  saveStaff = (input: JsonRecord) => invoke_command<JsonRecord>("staff_save", { input });
  resetStaffPassword = (id: string, password: string) =>
    invoke_command<JsonRecord>("staff_reset_password", { id, new_password: password });
  activityLog = (query: JsonRecord) =>
    invoke_command<{ entries: JsonRecord[]; has_more: boolean }>("log_query", { query });
  activityUsers = () => invoke_command<JsonRecord[]>("log_users");

  // --- centre and preferences
  /** The stored centre record, or null before one is stored; readable before the first account exists. */
  storedCenter = () => invoke_command<CenterProfile | null>("center_get");
  /** The centre record (or its defaults before one is stored) with the given clock format. */
  center = async (time_format?: string): Promise<CenterView> => {
    const [stored, info] = await Promise.all([
      invoke_command<CenterProfile | null>("center_get"),
      invoke_command<AppInfo>("app_info"),
    ]);
    const profile = stored ?? default_center(info.center_name);
    return { ...profile, time_format: to_time_format(time_format) };
  };

  /** The signed-in user with the centre; fails with `forbidden` when nobody is signed in. */
  session = async (): Promise<SessionView> => {
    const [user, prefs] = await Promise.all([this.currentUser(), invoke_command<JsonRecord>("prefs_get")]);
    if (!user) throw new UiError({ code: "forbidden", message_ar: SIGN_IN_FIRST });
    const time_format = prefs?.time_format;
    return { user, center: await this.center(typeof time_format === "string" ? time_format : undefined) };
  };

  /**
   * Saves a settings change: the clock format goes to the preferences first, the rest to the centre
   * record. Not all-or-nothing: a saved clock format stays when the centre save then fails.
   */
  updateCenter = async (update: CenterUpdate): Promise<CenterView> => {
    const { time_format, ...rest } = update;
    let saved_format: unknown;
    if (time_format) {
      const prefs = await invoke_command<JsonRecord>("prefs_set", { patch: { time_format } });
      saved_format = prefs?.time_format;
    }
    if (Object.keys(rest).length > 0) {
      const patch: CenterPatch = { ...rest };
      // An absent logo value means "remove the logo", which the native side reads from "".
      if ("logo_data_url" in rest) patch.logo_data_url = typeof rest.logo_data_url === "string" ? rest.logo_data_url : "";
      await invoke_command("center_save", { patch });
    }
    if (saved_format === undefined) {
      try {
        saved_format = (await invoke_command<JsonRecord>("prefs_get"))?.time_format;
      } catch {
        saved_format = undefined;
      }
    }
    return this.center(typeof saved_format === "string" ? saved_format : undefined);
  };
}

export const BackendContext = createContext<NativeBackend | null>(null);

export function use_backend(): NativeBackend {
  const backend = useContext(BackendContext);
  if (!backend) throw new Error("BackendContext missing");
  return backend;
}
