-- Step 1, foundation: the centre, devices, staff and approvals, the activity log, the ledger,
-- documents and their numbering, and the change journal.

CREATE TABLE center (
  id TEXT PRIMARY KEY,
  name TEXT NOT NULL,
  city TEXT NOT NULL,
  address TEXT,
  phones TEXT NOT NULL DEFAULT '[]',
  email TEXT,
  logo BLOB,
  accent_primary TEXT NOT NULL DEFAULT '#a8231c',
  receipt_footer TEXT,
  digits TEXT NOT NULL DEFAULT 'western' CHECK (digits IN ('western', 'arabic_indic')),
  show_zero_decimals INTEGER NOT NULL DEFAULT 1,
  attendance_enabled INTEGER NOT NULL DEFAULT 0,
  certificates_enabled INTEGER NOT NULL DEFAULT 0,
  settings TEXT NOT NULL DEFAULT '{}',
  updated_at TEXT NOT NULL
);

CREATE TABLE branding_snapshot (
  id TEXT PRIMARY KEY,
  name TEXT NOT NULL,
  logo BLOB,
  accent_primary TEXT NOT NULL,
  receipt_footer TEXT,
  contact TEXT,
  created_at TEXT NOT NULL
);

CREATE TABLE device (
  id TEXT PRIMARY KEY,
  device_series TEXT NOT NULL UNIQUE,
  registered_at TEXT NOT NULL
);

CREATE TABLE staff_user (
  id TEXT PRIMARY KEY,
  full_name TEXT NOT NULL,
  username TEXT NOT NULL UNIQUE COLLATE NOCASE,
  password_hash TEXT NOT NULL,
  role TEXT NOT NULL CHECK (role IN ('manager', 'accountant', 'receptionist')),
  permissions_override TEXT NOT NULL DEFAULT '{}',
  status TEXT NOT NULL DEFAULT 'active' CHECK (status IN ('active', 'disabled')),
  failed_attempts INTEGER NOT NULL DEFAULT 0,
  locked_until TEXT,
  last_login_at TEXT,
  created_at TEXT NOT NULL,
  updated_at TEXT NOT NULL
);

CREATE TABLE approval (
  id TEXT PRIMARY KEY,
  action_key TEXT NOT NULL,
  requested_by TEXT NOT NULL REFERENCES staff_user(id),
  approved_by TEXT NOT NULL REFERENCES staff_user(id),
  reason TEXT NOT NULL CHECK (length(trim(reason)) > 0),
  target_entity TEXT,
  target_id TEXT,
  at TEXT NOT NULL
);

CREATE TABLE activity_log (
  id TEXT PRIMARY KEY,
  at TEXT NOT NULL,
  user_id TEXT,
  action TEXT NOT NULL,
  entity TEXT,
  entity_id TEXT,
  summary_ar TEXT NOT NULL,
  before_json TEXT,
  after_json TEXT,
  approval_id TEXT REFERENCES approval(id)
);
CREATE INDEX activity_log_at ON activity_log(at);

CREATE TABLE account (
  code INTEGER PRIMARY KEY,
  name_ar TEXT NOT NULL,
  type TEXT NOT NULL CHECK (type IN ('asset', 'liability', 'equity', 'income', 'contra_income', 'expense'))
);

INSERT INTO account(code, name_ar, type) VALUES
  (1100, 'الخزينة', 'asset'),
  (1200, 'المصارف', 'asset'),
  (1300, 'ذمم الطلاب', 'asset'),
  (2100, 'مستحقات المدرّبين', 'liability'),
  (2200, 'أرصدة الطلاب المقدّمة', 'liability'),
  (3100, 'أرصدة افتتاحية', 'equity'),
  (4100, 'رسوم الدورات', 'income'),
  (4150, 'الرسوم الشهرية', 'income'),
  (4200, 'الرسوم الإضافية', 'income'),
  (4500, 'الخصومات', 'contra_income'),
  (4600, 'الاسترجاعات', 'contra_income'),
  (4900, 'زيادة الخزينة', 'income'),
  (5100, 'أجور المدرّبين', 'expense'),
  (5900, 'عجز الخزينة', 'expense');

CREATE TABLE journal_entry (
  id TEXT PRIMARY KEY,
  entry_no INTEGER NOT NULL UNIQUE,
  business_date TEXT NOT NULL,
  kind TEXT NOT NULL,
  memo_ar TEXT NOT NULL DEFAULT '',
  reverses_entry_id TEXT UNIQUE REFERENCES journal_entry(id),
  approval_id TEXT REFERENCES approval(id),
  created_by TEXT,
  created_at TEXT NOT NULL,
  sealed INTEGER NOT NULL DEFAULT 0 CHECK (sealed IN (0, 1))
);

CREATE TABLE journal_line (
  id TEXT PRIMARY KEY,
  entry_id TEXT NOT NULL REFERENCES journal_entry(id),
  line_no INTEGER NOT NULL,
  account_code INTEGER NOT NULL REFERENCES account(code),
  debit_dh INTEGER NOT NULL CHECK (debit_dh >= 0),
  credit_dh INTEGER NOT NULL CHECK (credit_dh >= 0),
  student_id TEXT,
  instructor_id TEXT,
  group_id TEXT,
  money_account_id TEXT,
  fee_item_id TEXT,
  CHECK ((debit_dh > 0 AND credit_dh = 0) OR (credit_dh > 0 AND debit_dh = 0)),
  UNIQUE (entry_id, line_no)
);
CREATE INDEX journal_line_account ON journal_line(account_code);
CREATE INDEX journal_line_student ON journal_line(student_id) WHERE student_id IS NOT NULL;

CREATE TABLE doc_series (
  series TEXT NOT NULL,
  doc_type TEXT NOT NULL CHECK (doc_type IN ('receipt', 'refund', 'payout', 'expense', 'certificate')),
  next_no INTEGER NOT NULL DEFAULT 1 CHECK (next_no >= 1),
  PRIMARY KEY (series, doc_type)
);

CREATE TABLE document (
  id TEXT PRIMARY KEY,
  doc_type TEXT NOT NULL,
  series TEXT NOT NULL,
  number INTEGER NOT NULL,
  display_no TEXT NOT NULL,
  branding_snapshot_id TEXT REFERENCES branding_snapshot(id),
  payload TEXT NOT NULL,
  status TEXT NOT NULL DEFAULT 'valid' CHECK (status IN ('valid', 'void')),
  void_reason TEXT,
  void_approval_id TEXT REFERENCES approval(id),
  print_count INTEGER NOT NULL DEFAULT 0,
  created_at TEXT NOT NULL,
  UNIQUE (series, doc_type, number)
);

CREATE TABLE change_journal (
  seq INTEGER PRIMARY KEY AUTOINCREMENT,
  hlc TEXT NOT NULL,
  device_series TEXT NOT NULL,
  user_id TEXT,
  entity TEXT NOT NULL,
  entity_id TEXT NOT NULL,
  op TEXT NOT NULL CHECK (op IN ('insert', 'update', 'reverse', 'void', 'seal')),
  fields TEXT NOT NULL DEFAULT '{}',
  tx_id TEXT NOT NULL
);
CREATE INDEX change_journal_entity ON change_journal(entity, entity_id);

CREATE TRIGGER journal_line_only_into_open_entry BEFORE INSERT ON journal_line
BEGIN
  SELECT RAISE(ABORT, 'journal entry is sealed or missing')
  WHERE (SELECT sealed FROM journal_entry WHERE id = NEW.entry_id) IS NOT 0;
END;

CREATE TRIGGER journal_entry_seal BEFORE UPDATE ON journal_entry
BEGIN
  SELECT RAISE(ABORT, 'journal entries are immutable')
  WHERE NOT (OLD.sealed = 0 AND NEW.sealed = 1
             AND NEW.id = OLD.id AND NEW.entry_no = OLD.entry_no AND NEW.business_date = OLD.business_date
             AND NEW.kind = OLD.kind AND NEW.memo_ar = OLD.memo_ar
             AND NEW.reverses_entry_id IS OLD.reverses_entry_id AND NEW.approval_id IS OLD.approval_id);
  SELECT RAISE(ABORT, 'journal entry needs at least two lines')
  WHERE (SELECT count(*) FROM journal_line WHERE entry_id = NEW.id) < 2;
  SELECT RAISE(ABORT, 'journal entry does not balance')
  WHERE (SELECT coalesce(sum(debit_dh), 0) - coalesce(sum(credit_dh), 0) FROM journal_line
         WHERE entry_id = NEW.id) <> 0;
END;

CREATE TRIGGER journal_entry_no_delete BEFORE DELETE ON journal_entry
BEGIN
  SELECT RAISE(ABORT, 'journal entries are append-only');
END;

CREATE TRIGGER journal_line_no_update BEFORE UPDATE ON journal_line
BEGIN
  SELECT RAISE(ABORT, 'journal lines are append-only');
END;

CREATE TRIGGER journal_line_no_delete BEFORE DELETE ON journal_line
BEGIN
  SELECT RAISE(ABORT, 'journal lines are append-only');
END;

CREATE TRIGGER approval_no_update BEFORE UPDATE ON approval
BEGIN
  SELECT RAISE(ABORT, 'approvals are append-only');
END;

CREATE TRIGGER approval_no_delete BEFORE DELETE ON approval
BEGIN
  SELECT RAISE(ABORT, 'approvals are append-only');
END;

CREATE TRIGGER activity_log_no_update BEFORE UPDATE ON activity_log
BEGIN
  SELECT RAISE(ABORT, 'the activity log is append-only');
END;

CREATE TRIGGER activity_log_no_delete BEFORE DELETE ON activity_log
BEGIN
  SELECT RAISE(ABORT, 'the activity log is append-only');
END;

CREATE TRIGGER doc_series_forward_only BEFORE UPDATE ON doc_series
BEGIN
  SELECT RAISE(ABORT, 'document numbering only moves forward by one')
  WHERE NEW.next_no <> OLD.next_no + 1 OR NEW.series <> OLD.series OR NEW.doc_type <> OLD.doc_type;
END;

CREATE TRIGGER document_restricted_update BEFORE UPDATE ON document
BEGIN
  SELECT RAISE(ABORT, 'documents cannot be altered')
  WHERE NEW.id <> OLD.id OR NEW.doc_type <> OLD.doc_type OR NEW.series <> OLD.series
     OR NEW.number <> OLD.number OR NEW.display_no <> OLD.display_no OR NEW.payload <> OLD.payload
     OR NEW.branding_snapshot_id IS NOT OLD.branding_snapshot_id
     OR (OLD.status = 'void' AND NEW.status <> 'void')
     OR (OLD.status = 'void' AND (NEW.void_reason IS NOT OLD.void_reason
                                  OR NEW.void_approval_id IS NOT OLD.void_approval_id))
     OR NEW.print_count < OLD.print_count;
END;

CREATE TRIGGER document_no_delete BEFORE DELETE ON document
BEGIN
  SELECT RAISE(ABORT, 'documents are never deleted');
END;

CREATE TRIGGER change_journal_no_update BEFORE UPDATE ON change_journal
BEGIN
  SELECT RAISE(ABORT, 'the change journal is append-only');
END;

CREATE TRIGGER change_journal_no_delete BEFORE DELETE ON change_journal
BEGIN
  SELECT RAISE(ABORT, 'the change journal is append-only');
END;
