// Sample records as the native commands answer them, for the unit tests of the front desk. Each
// maker takes the fields a test cares about and fills the rest.
import type {
  Course, GroupDetail, Instructor, Room,
  HomeDashboard, PaymentPreview, ReceiptView, SignedInUser, Student, StudentListRow, StudentProfile,
} from "../lib/types";

export const MANAGER: SignedInUser = { id: "m1", full_name: "سالم الورفلي", username: "admin", role: "manager", permissions: [] };

export const APP_INFO = {
  version: "0.1.0", data_dir: "/d", schema_version: 9, device_series: "A", needs_setup: false, center_name: "مركز النور",
};

export const CENTER = {
  name: "مركز النور للتدريب",
  city: "طرابلس",
  address: "شارع عمر المختار",
  phones: ["+218912345678"],
  accent_primary: "#1f4fa3",
  digits: "western",
  show_zero_decimals: true,
  billing: { first_month_mode: "full", default_refund_policy: "ask" },
  printers: { receipt_paper: "80mm" },
};

/** The answers every signed-in page needs: the start-up gate's reads and the session. */
export function signed_in(user: SignedInUser = MANAGER, center: object = CENTER) {
  return {
    app_info: () => APP_INFO,
    auth_current: () => user,
    prefs_get: () => ({ time_format: "24h" }),
    center_get: () => center,
    home: () => home_dashboard(),
  };
}

export function student(fields: Partial<Student> = {}): Student {
  return {
    id: "s1",
    student_no: 1001,
    full_name: "أحمد علي الترهوني",
    phone: "+218912345678",
    phone2: null,
    guardian_name: null,
    guardian_phone: null,
    gender: null,
    status: "active",
    created_at: "2026-03-01T08:00:00.000Z",
    ...fields,
  };
}

export function list_row(fields: Partial<StudentListRow> = {}): StudentListRow {
  return { ...student(fields), balance: 0, active_enrollments: 0, ...fields };
}

export function profile(fields: Partial<StudentProfile> = {}): StudentProfile {
  return { student: student(), balance: 0, credit: 0, due_later: 0, enrollments: [], receipts: [], timeline: [], ...fields };
}

export function receipt(fields: Partial<ReceiptView> = {}): ReceiptView {
  return {
    id: "r1",
    serial: "A-000007",
    issued_at: "2026-03-10T09:30:00.000Z",
    student_id: "s1",
    student_name: "أحمد علي الترهوني",
    description: "القسط 1",
    amount: 150_000,
    method: "cash",
    transfer_ref: null,
    status: "valid",
    allocations: [{ label: "القسط 1", amount: 150_000 }],
    credit_added: 0,
    balance_after: 300_000,
    issued_by: "سالم الورفلي",
    ...fields,
  };
}

export function preview(fields: Partial<PaymentPreview> = {}): PaymentPreview {
  return { student_balance: 0, open_charges: [], allocations: [], credit_added: 0, balance_after: 0, ...fields };
}

export function home_dashboard(fields: Partial<HomeDashboard> = {}): HomeDashboard {
  return {
    sessions: [],
    cash: { cash: 0, transfer: 0, receipts: 0, expenses: 0 },
    dues: [],
    recent_receipts: [],
    ...fields,
  };
}

export function group(fields: Partial<GroupDetail> = {}): GroupDetail {
  return {
    id: "g1",
    course_id: "c1",
    course_name: "لغة إنجليزية",
    name: "مسائي",
    pricing_type: "fixed",
    price: 250_000,
    capacity: 15,
    enrolled: 0,
    waiting: 0,
    start_date: "2026-03-01",
    end_date: null,
    status: "open",
    instructor_id: "i1",
    instructor_name: "نورا سالم",
    pay_rule: null,
    slots: [{ weekday: 0, start: "16:00", end: "18:00", room_id: "r1" }],
    ...fields,
  };
}

export function course(fields: Partial<Course> = {}): Course {
  return { id: "c1", name: "لغة إنجليزية", category: null, pricing_type: "fixed", default_price: 250_000, default_sessions: null, status: "active", ...fields };
}

export function room(fields: Partial<Room> = {}): Room {
  return { id: "r1", name: "القاعة 1", capacity: 20, status: "active", ...fields };
}

export function instructor(fields: Partial<Instructor> = {}): Instructor {
  return {
    id: "i1",
    kind: "instructor",
    full_name: "نورا سالم",
    phone: "+218912345670",
    job_title: null,
    specialties: null,
    default_pay_rule: { kind: "percent_collected", percent_bp: 3000 },
    salary: null,
    status: "active",
    ...fields,
  };
}

/** The catalogue lists as `catalog_lists` answers them. */
export function catalog(fields: { courses?: Course[]; rooms?: Room[]; instructors?: Instructor[] } = {}) {
  return { courses: [course()], rooms: [room()], instructors: [instructor()], fee_items: [], discount_types: [], ...fields };
}
