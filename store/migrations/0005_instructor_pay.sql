-- Step 5, instructor_pay: when a group's own pay rule changed, instructor earnings event by event,
-- and payouts with their numbered vouchers.

ALTER TABLE class_group ADD COLUMN pay_rule_set_at TEXT;

CREATE TABLE instructor_earning (
  id TEXT PRIMARY KEY,
  instructor_id TEXT NOT NULL REFERENCES instructor(id),
  group_id TEXT REFERENCES class_group(id),
  source TEXT NOT NULL CHECK (source IN ('payment', 'charge', 'session', 'fixed', 'adjustment')),
  source_id TEXT,
  amount_dh INTEGER NOT NULL CHECK (amount_dh <> 0),
  description_ar TEXT NOT NULL,
  business_date TEXT NOT NULL,
  journal_entry_id TEXT NOT NULL REFERENCES journal_entry(id),
  created_at TEXT NOT NULL,
  UNIQUE (source, source_id, instructor_id)
);
CREATE INDEX instructor_earning_instructor ON instructor_earning(instructor_id);
CREATE INDEX instructor_earning_group ON instructor_earning(group_id);

CREATE TABLE payout (
  id TEXT PRIMARY KEY,
  instructor_id TEXT NOT NULL REFERENCES instructor(id),
  amount_dh INTEGER NOT NULL CHECK (amount_dh > 0),
  method TEXT NOT NULL CHECK (method IN ('cash', 'transfer')),
  money_account_id TEXT NOT NULL REFERENCES money_account(id),
  transfer_ref TEXT,
  note TEXT,
  owed_before_dh INTEGER NOT NULL,
  owed_after_dh INTEGER NOT NULL,
  document_id TEXT NOT NULL REFERENCES document(id),
  journal_entry_id TEXT NOT NULL REFERENCES journal_entry(id),
  status TEXT NOT NULL DEFAULT 'valid' CHECK (status IN ('valid', 'void')),
  void_entry_id TEXT REFERENCES journal_entry(id),
  created_by TEXT,
  created_at TEXT NOT NULL
);
CREATE INDEX payout_instructor ON payout(instructor_id);

CREATE TRIGGER instructor_earning_immutable BEFORE UPDATE ON instructor_earning
BEGIN
  SELECT RAISE(ABORT, 'instructor earnings are append-only');
END;

CREATE TRIGGER instructor_earning_no_delete BEFORE DELETE ON instructor_earning
BEGIN
  SELECT RAISE(ABORT, 'instructor earnings are append-only');
END;

CREATE TRIGGER payout_no_delete BEFORE DELETE ON payout
BEGIN
  SELECT RAISE(ABORT, 'payouts are never deleted');
END;

CREATE TRIGGER payout_only_void BEFORE UPDATE ON payout
BEGIN
  SELECT RAISE(ABORT, 'a payout can only be voided')
  WHERE NOT (OLD.status = 'valid' AND NEW.status = 'void' AND NEW.void_entry_id IS NOT NULL
             AND NEW.id = OLD.id AND NEW.instructor_id = OLD.instructor_id AND NEW.amount_dh = OLD.amount_dh
             AND NEW.method = OLD.method AND NEW.money_account_id = OLD.money_account_id
             AND NEW.document_id = OLD.document_id AND NEW.journal_entry_id = OLD.journal_entry_id
             AND NEW.owed_before_dh = OLD.owed_before_dh AND NEW.owed_after_dh = OLD.owed_after_dh);
END;
