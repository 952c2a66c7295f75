-- Step 2, academic_billing: students, courses, rooms, instructors, class groups and their weekly
-- slots, fee items and discount types, money accounts, enrolments, and what students owe and pay.

CREATE TABLE student (
  id TEXT PRIMARY KEY,
  student_no INTEGER NOT NULL UNIQUE,
  full_name TEXT NOT NULL CHECK (length(trim(full_name)) >= 3),
  phone TEXT NOT NULL,
  phone2 TEXT,
  guardian_name TEXT,
  guardian_phone TEXT,
  birth_date TEXT,
  gender TEXT CHECK (gender IN ('male', 'female')),
  national_id TEXT,
  address TEXT,
  notes TEXT,
  status TEXT NOT NULL DEFAULT 'active' CHECK (status IN ('active', 'archived')),
  created_at TEXT NOT NULL,
  updated_at TEXT NOT NULL
);
CREATE INDEX student_phone ON student(phone);
CREATE INDEX student_name ON student(full_name);

CREATE TABLE course (
  id TEXT PRIMARY KEY,
  name TEXT NOT NULL,
  category TEXT,
  pricing_type TEXT NOT NULL CHECK (pricing_type IN ('fixed', 'monthly')),
  default_price_dh INTEGER NOT NULL CHECK (default_price_dh >= 0),
  default_sessions INTEGER,
  status TEXT NOT NULL DEFAULT 'active' CHECK (status IN ('active', 'archived')),
  created_at TEXT NOT NULL
);

CREATE TABLE room (
  id TEXT PRIMARY KEY,
  name TEXT NOT NULL,
  capacity INTEGER NOT NULL CHECK (capacity > 0)
);

CREATE TABLE instructor (
  id TEXT PRIMARY KEY,
  full_name TEXT NOT NULL,
  phone TEXT,
  specialties TEXT,
  default_pay_rule TEXT NOT NULL DEFAULT '{}',
  status TEXT NOT NULL DEFAULT 'active' CHECK (status IN ('active', 'archived'))
);

CREATE TABLE class_group (
  id TEXT PRIMARY KEY,
  course_id TEXT NOT NULL REFERENCES course(id),
  name TEXT NOT NULL,
  pricing_type TEXT NOT NULL CHECK (pricing_type IN ('fixed', 'monthly')),
  price_dh INTEGER NOT NULL CHECK (price_dh >= 0),
  capacity INTEGER NOT NULL CHECK (capacity > 0),
  start_date TEXT NOT NULL,
  end_date TEXT,
  status TEXT NOT NULL DEFAULT 'open' CHECK (status IN ('planned', 'open', 'completed', 'cancelled')),
  instructor_id TEXT REFERENCES instructor(id),
  created_at TEXT NOT NULL
);

CREATE TABLE schedule_slot (
  id TEXT PRIMARY KEY,
  group_id TEXT NOT NULL REFERENCES class_group(id),
  weekday INTEGER NOT NULL CHECK (weekday BETWEEN 0 AND 6),
  start_time TEXT NOT NULL,
  end_time TEXT NOT NULL,
  room_id TEXT REFERENCES room(id),
  CHECK (end_time > start_time)
);

CREATE TABLE fee_item (
  id TEXT PRIMARY KEY,
  name TEXT NOT NULL,
  default_price_dh INTEGER NOT NULL CHECK (default_price_dh >= 0),
  active INTEGER NOT NULL DEFAULT 1
);

CREATE TABLE discount_type (
  id TEXT PRIMARY KEY,
  name TEXT NOT NULL,
  kind TEXT NOT NULL CHECK (kind IN ('percent', 'fixed')),
  value INTEGER NOT NULL CHECK (value >= 0),
  scope TEXT NOT NULL DEFAULT 'once' CHECK (scope IN ('once', 'every_month')),
  active INTEGER NOT NULL DEFAULT 1
);

CREATE TABLE money_account (
  id TEXT PRIMARY KEY,
  kind TEXT NOT NULL CHECK (kind IN ('cash', 'bank')),
  name TEXT NOT NULL,
  active INTEGER NOT NULL DEFAULT 1
);

INSERT INTO money_account(id, kind, name) VALUES
  ('cash-main', 'cash', 'الخزينة'),
  ('bank-main', 'bank', 'الحساب المصرفي');

CREATE TABLE enrollment (
  id TEXT PRIMARY KEY,
  student_id TEXT NOT NULL REFERENCES student(id),
  group_id TEXT NOT NULL REFERENCES class_group(id),
  pricing_type TEXT NOT NULL CHECK (pricing_type IN ('fixed', 'monthly')),
  list_price_dh INTEGER NOT NULL,
  status TEXT NOT NULL DEFAULT 'active'
    CHECK (status IN ('active', 'frozen', 'moved', 'withdrawn', 'stopped', 'completed')),
  enrolled_on TEXT NOT NULL,
  billing_day INTEGER CHECK (billing_day BETWEEN 1 AND 28),
  monthly_discount_bp INTEGER,
  stopped_on TEXT,
  moved_to_enrollment_id TEXT REFERENCES enrollment(id),
  created_at TEXT NOT NULL
);
CREATE INDEX enrollment_student ON enrollment(student_id);
CREATE INDEX enrollment_group ON enrollment(group_id);

CREATE TABLE enrollment_freeze (
  id TEXT PRIMARY KEY,
  enrollment_id TEXT NOT NULL REFERENCES enrollment(id),
  from_date TEXT NOT NULL,
  to_date TEXT,
  reason TEXT
);

CREATE TABLE charge (
  id TEXT PRIMARY KEY,
  student_id TEXT NOT NULL REFERENCES student(id),
  enrollment_id TEXT REFERENCES enrollment(id),
  kind TEXT NOT NULL CHECK (kind IN ('course', 'monthly', 'fee_item', 'opening')),
  period_month TEXT,
  fee_item_id TEXT REFERENCES fee_item(id),
  label_ar TEXT NOT NULL,
  gross_dh INTEGER NOT NULL CHECK (gross_dh >= 0),
  discount_dh INTEGER NOT NULL DEFAULT 0 CHECK (discount_dh >= 0),
  net_dh INTEGER NOT NULL CHECK (net_dh = gross_dh - discount_dh),
  discount_reason TEXT,
  approval_id TEXT REFERENCES approval(id),
  journal_entry_id TEXT NOT NULL REFERENCES journal_entry(id),
  created_at TEXT NOT NULL
);
CREATE UNIQUE INDEX charge_one_per_month ON charge(enrollment_id, period_month) WHERE kind = 'monthly';
CREATE INDEX charge_student ON charge(student_id);

CREATE TABLE installment (
  id TEXT PRIMARY KEY,
  charge_id TEXT NOT NULL REFERENCES charge(id),
  student_id TEXT NOT NULL REFERENCES student(id),
  seq INTEGER NOT NULL,
  due_date TEXT NOT NULL,
  amount_dh INTEGER NOT NULL CHECK (amount_dh > 0),
  label_ar TEXT NOT NULL,
  UNIQUE (charge_id, seq)
);
CREATE INDEX installment_student_due ON installment(student_id, due_date);

CREATE TABLE payment (
  id TEXT PRIMARY KEY,
  student_id TEXT NOT NULL REFERENCES student(id),
  document_id TEXT NOT NULL REFERENCES document(id),
  method TEXT NOT NULL CHECK (method IN ('cash', 'transfer')),
  money_account_id TEXT NOT NULL REFERENCES money_account(id),
  amount_dh INTEGER NOT NULL CHECK (amount_dh > 0),
  credit_dh INTEGER NOT NULL DEFAULT 0 CHECK (credit_dh >= 0),
  transfer_ref TEXT,
  received_at TEXT NOT NULL,
  journal_entry_id TEXT NOT NULL REFERENCES journal_entry(id),
  status TEXT NOT NULL DEFAULT 'valid' CHECK (status IN ('valid', 'void')),
  void_entry_id TEXT REFERENCES journal_entry(id),
  issued_by TEXT
);
CREATE INDEX payment_student ON payment(student_id);
CREATE INDEX payment_received ON payment(received_at);

CREATE TABLE payment_allocation (
  id TEXT PRIMARY KEY,
  payment_id TEXT NOT NULL REFERENCES payment(id),
  installment_id TEXT NOT NULL REFERENCES installment(id),
  amount_dh INTEGER NOT NULL CHECK (amount_dh > 0)
);
CREATE INDEX payment_allocation_inst ON payment_allocation(installment_id);

CREATE VIEW installment_status AS
SELECT i.id AS id, i.charge_id AS charge_id, i.student_id AS student_id, i.seq AS seq,
       i.due_date AS due_date, i.amount_dh AS amount_dh, i.label_ar AS label_ar,
       coalesce((SELECT sum(a.amount_dh) FROM payment_allocation a JOIN payment p ON p.id = a.payment_id
                 WHERE a.installment_id = i.id AND p.status = 'valid'), 0) AS paid_dh
FROM installment i;

CREATE TRIGGER charge_immutable BEFORE UPDATE ON charge
BEGIN
  SELECT RAISE(ABORT, 'charges are append-only');
END;

CREATE TRIGGER charge_no_delete BEFORE DELETE ON charge
BEGIN
  SELECT RAISE(ABORT, 'charges are append-only');
END;

CREATE TRIGGER installment_immutable BEFORE UPDATE ON installment
BEGIN
  SELECT RAISE(ABORT, 'installments are append-only');
END;

CREATE TRIGGER installment_no_delete BEFORE DELETE ON installment
BEGIN
  SELECT RAISE(ABORT, 'installments are append-only');
END;

CREATE TRIGGER allocation_immutable BEFORE UPDATE ON payment_allocation
BEGIN
  SELECT RAISE(ABORT, 'allocations are append-only');
END;

CREATE TRIGGER allocation_no_delete BEFORE DELETE ON payment_allocation
BEGIN
  SELECT RAISE(ABORT, 'allocations are append-only');
END;

CREATE TRIGGER payment_no_delete BEFORE DELETE ON payment
BEGIN
  SELECT RAISE(ABORT, 'payments are never deleted');
END;

CREATE TRIGGER payment_only_void BEFORE UPDATE ON payment
BEGIN
  SELECT RAISE(ABORT, 'a payment can only be voided')
  WHERE NOT (OLD.status = 'valid' AND NEW.status = 'void' AND NEW.void_entry_id IS NOT NULL
             AND NEW.amount_dh = OLD.amount_dh AND NEW.student_id = OLD.student_id
             AND NEW.journal_entry_id = OLD.journal_entry_id AND NEW.credit_dh = OLD.credit_dh
             AND NEW.method = OLD.method AND NEW.money_account_id = OLD.money_account_id);
END;
