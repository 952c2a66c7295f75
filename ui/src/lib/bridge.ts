// The page's only road to the native side: `invoke_command` over the bridge the shell injects,
// and `UiError`, the one error value every failed call becomes.

/** Every native command the page calls; a misspelt name is a type error. */
export type CommandName =
  | "app_info" | "setup_create_manager" | "setup_system_check"
  | "log_query" | "log_users"
  | "auth_login" | "auth_logout" | "auth_current"
  | "staff_list" | "staff_save" | "staff_reset_password" | "permissions_catalog"
  | "money_accounts_list" | "money_account_save" | "opening_balance_set"
  | "expense_categories_list" | "expense_category_save" | "expenses_list" | "expense_create" | "expense_reverse"
  | "transfers_list" | "transfer_create"
  | "cash_close_preview" | "cash_close_commit"
  | "period_lock_get" | "period_lock_through" | "period_reopen"
  | "center_get" | "center_save" | "prefs_get" | "prefs_set"
  | "catalog_lists" | "course_save" | "room_save"
  | "students_list" | "students_search" | "student_check_duplicates" | "student_create" | "student_get"
  | "groups_list" | "group_conflicts" | "group_save" | "group_set_status" | "timetable"
  | "enroll_preview" | "enroll_commit"
  | "payment_preview" | "payment_commit"
  | "receipt_get" | "receipts_list" | "receipt_void" | "credit_refund"
  | "instructor_save" | "instructor_balances" | "instructor_statement" | "earning_adjust" | "payout_create" | "payout_get"
  | "home" | "report_run" | "report_export" | "open_path";

export type ErrorCode =
  | "validation" | "not_found" | "forbidden" | "internal" | "period_locked"
  | "approval_invalid" | "needs_approval" | "schedule_conflict";

/** A refused command as the native side sends it. */
export interface ErrorRecord {
  code: ErrorCode | string;
  message_ar: string;
  field?: string;
}

export interface ZuvoBridge {
  invoke(cmd: string, args: object, options?: object): Promise<unknown>;
}

declare global {
  interface Window {
    __ZUVO_BRIDGE__?: ZuvoBridge;
  }
}

export const BRIDGE_UNREACHABLE = "تعذّر الاتصال بمحرك البرنامج.";

export class UiError extends Error {
  readonly error: ErrorRecord;

  constructor(record: ErrorRecord) {
    super(record.message_ar);
    this.name = "UiError";
    this.error = record;
  }

  get code(): string {
    return this.error.code;
  }
}

export function is_ui_error(value: unknown): value is UiError {
  return value instanceof UiError;
}

function is_error_record(value: unknown): value is ErrorRecord {
  return typeof value === "object" && value !== null && Boolean((value as { code?: unknown }).code);
}

/**
 * Calls one native command and hands its JSON result back untouched. A rejection carrying an error
 * record becomes that `UiError`; anything else (the bridge's own plain-text refusals, a dropped call,
 * no bridge at all) becomes `internal` with one fixed text, never the native detail.
 */
export async function invoke_command<T = unknown>(cmd: CommandName, args: object = {}): Promise<T> {
  const bridge = typeof window === "undefined" ? undefined : window.__ZUVO_BRIDGE__;
  try {
    if (!bridge || typeof bridge.invoke !== "function") throw new Error("bridge missing");
    return (await bridge.invoke(cmd, args)) as T;
  } catch (rejection) {
    if (is_error_record(rejection)) throw new UiError(rejection);
    throw new UiError({ code: "internal", message_ar: BRIDGE_UNREACHABLE });
  }
}
