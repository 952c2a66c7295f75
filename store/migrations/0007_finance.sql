-- Step 7, finance: money-account details, expense categories and expenses, transfers, opening
-- balances, the daily cash close, period locks and reopening of a locked day.

ALTER TABLE money_account ADD COLUMN bank_name TEXT;
ALTER TABLE money_account ADD COLUMN account_no_masked TEXT;
ALTER TABLE money_account ADD COLUMN created_at TEXT;
ALTER TABLE journal_line ADD COLUMN expense_category_id TEXT;

CREATE INDEX journal_line_money_account ON journal_line(money_account_id) WHERE money_account_id IS NOT NULL;
CREATE INDEX journal_entry_date ON journal_entry(business_date);

CREATE TABLE opening_balance (
  id TEXT PRIMARY KEY,
  money_account_id TEXT NOT NULL UNIQUE REFERENCES money_account(id),
  amount_dh INTEGER NOT NULL CHECK (amount_dh >= 0),
  business_date TEXT NOT NULL,
  journal_entry_id TEXT REFERENCES journal_entry(id),
  created_by TEXT,
  created_at TEXT NOT NULL
);

CREATE TABLE expense_category (
  id TEXT PRIMARY KEY,
  name TEXT NOT NULL CHECK (length(trim(name)) > 0),
  account_code INTEGER NOT NULL UNIQUE REFERENCES account(code) CHECK (account_code BETWEEN 5200 AND 5899),
  active INTEGER NOT NULL DEFAULT 1 CHECK (active IN (0, 1)),
  builtin INTEGER NOT NULL DEFAULT 0 CHECK (builtin IN (0, 1)),
  created_at TEXT NOT NULL DEFAULT ''
);

INSERT INTO account(code, name_ar, type) VALUES
  (5200, 'إيجار', 'expense'),
  (5210, 'كهرباء ومياه وإنترنت', 'expense'),
  (5220, 'قرطاسية ومستلزمات', 'expense'),
  (5230, 'صيانة', 'expense'),
  (5240, 'تسويق وإعلان', 'expense'),
  (5890, 'مصروفات أخرى', 'expense');

INSERT INTO expense_category(id, name, account_code, builtin) VALUES
  ('ec-rent', 'إيجار', 5200, 1),
  ('ec-utilities', 'كهرباء ومياه وإنترنت', 5210, 1),
  ('ec-supplies', 'قرطاسية ومستلزمات', 5220, 1),
  ('ec-maintenance', 'صيانة', 5230, 1),
  ('ec-marketing', 'تسويق وإعلان', 5240, 1),
  ('ec-other', 'أخرى', 5890, 1);

CREATE TABLE expense (
  id TEXT PRIMARY KEY,
  category_id TEXT NOT NULL REFERENCES expense_category(id),
  amount_dh INTEGER NOT NULL CHECK (amount_dh > 0),
  method TEXT NOT NULL CHECK (method IN ('cash', 'transfer')),
  money_account_id TEXT NOT NULL REFERENCES money_account(id),
  transfer_ref TEXT,
  paid_to TEXT,
  note TEXT,
  business_date TEXT NOT NULL,
  document_id TEXT NOT NULL REFERENCES document(id),
  journal_entry_id TEXT NOT NULL REFERENCES journal_entry(id),
  status TEXT NOT NULL DEFAULT 'valid' CHECK (status IN ('valid', 'reversed')),
  reversed_entry_id TEXT REFERENCES journal_entry(id),
  reversed_reason TEXT,
  reversal_approval_id TEXT REFERENCES approval(id),
  created_by TEXT,
  created_at TEXT NOT NULL
);
CREATE INDEX expense_date ON expense(business_date);

CREATE TABLE money_transfer (
  id TEXT PRIMARY KEY,
  from_account_id TEXT NOT NULL REFERENCES money_account(id),
  to_account_id TEXT NOT NULL REFERENCES money_account(id),
  amount_dh INTEGER NOT NULL CHECK (amount_dh > 0),
  business_date TEXT NOT NULL,
  note TEXT,
  journal_entry_id TEXT NOT NULL REFERENCES journal_entry(id),
  created_by TEXT,
  created_at TEXT NOT NULL,
  CHECK (from_account_id <> to_account_id)
);
CREATE INDEX money_transfer_date ON money_transfer(business_date);

CREATE TABLE cash_close (
  id TEXT PRIMARY KEY,
  seq INTEGER NOT NULL UNIQUE,
  money_account_id TEXT NOT NULL REFERENCES money_account(id),
  business_date TEXT NOT NULL,
  opening_dh INTEGER NOT NULL,
  expected_dh INTEGER NOT NULL,
  counted_dh INTEGER NOT NULL CHECK (counted_dh >= 0),
  difference_dh INTEGER NOT NULL CHECK (difference_dh = counted_dh - expected_dh),
  note TEXT,
  journal_entry_id TEXT REFERENCES journal_entry(id),
  closed_by TEXT,
  closed_at TEXT NOT NULL
);
CREATE INDEX cash_close_day ON cash_close(money_account_id, business_date);

CREATE TABLE period_lock (
  id TEXT PRIMARY KEY,
  seq INTEGER NOT NULL UNIQUE,
  through_date TEXT NOT NULL,
  kind TEXT NOT NULL CHECK (kind IN ('lock', 'close')),
  locked_by TEXT,
  at TEXT NOT NULL
);

CREATE TABLE period_reopen (
  id TEXT PRIMARY KEY,
  seq INTEGER NOT NULL UNIQUE,
  date TEXT NOT NULL,
  approval_id TEXT NOT NULL REFERENCES approval(id),
  reason TEXT NOT NULL CHECK (length(trim(reason)) > 0),
  reopened_by TEXT,
  at TEXT NOT NULL
);

CREATE TRIGGER opening_balance_immutable BEFORE UPDATE ON opening_balance
BEGIN
  SELECT RAISE(ABORT, 'opening balances are append-only');
END;

CREATE TRIGGER opening_balance_no_delete BEFORE DELETE ON opening_balance
BEGIN
  SELECT RAISE(ABORT, 'opening balances are append-only');
END;

CREATE TRIGGER expense_category_no_delete BEFORE DELETE ON expense_category
BEGIN
  SELECT RAISE(ABORT, 'expense categories are never deleted');
END;

CREATE TRIGGER expense_category_code_fixed BEFORE UPDATE ON expense_category
BEGIN
  SELECT RAISE(ABORT, 'an expense category keeps its account')
  WHERE NEW.account_code <> OLD.account_code OR NEW.builtin <> OLD.builtin OR NEW.id <> OLD.id;
END;

CREATE TRIGGER expense_no_delete BEFORE DELETE ON expense
BEGIN
  SELECT RAISE(ABORT, 'expenses are never deleted');
END;

CREATE TRIGGER expense_only_reverse BEFORE UPDATE ON expense
BEGIN
  SELECT RAISE(ABORT, 'an expense can only be reversed')
  WHERE NOT (OLD.status = 'valid' AND NEW.status = 'reversed' AND NEW.reversed_entry_id IS NOT NULL
             AND NEW.reversal_approval_id IS NOT NULL
             AND NEW.id = OLD.id AND NEW.category_id = OLD.category_id AND NEW.amount_dh = OLD.amount_dh
             AND NEW.method = OLD.method AND NEW.money_account_id = OLD.money_account_id
             AND NEW.business_date = OLD.business_date AND NEW.document_id = OLD.document_id
             AND NEW.journal_entry_id = OLD.journal_entry_id);
END;

CREATE TRIGGER money_transfer_immutable BEFORE UPDATE ON money_transfer
BEGIN
  SELECT RAISE(ABORT, 'transfers are append-only');
END;

CREATE TRIGGER money_transfer_no_delete BEFORE DELETE ON money_transfer
BEGIN
  SELECT RAISE(ABORT, 'transfers are append-only');
END;

CREATE TRIGGER cash_close_immutable BEFORE UPDATE ON cash_close
BEGIN
  SELECT RAISE(ABORT, 'cash closes are append-only');
END;

CREATE TRIGGER cash_close_no_delete BEFORE DELETE ON cash_close
BEGIN
  SELECT RAISE(ABORT, 'cash closes are append-only');
END;

CREATE TRIGGER period_lock_immutable BEFORE UPDATE ON period_lock
BEGIN
  SELECT RAISE(ABORT, 'period locks are append-only');
END;

CREATE TRIGGER period_lock_no_delete BEFORE DELETE ON period_lock
BEGIN
  SELECT RAISE(ABORT, 'period locks are append-only');
END;

CREATE TRIGGER period_reopen_immutable BEFORE UPDATE ON period_reopen
BEGIN
  SELECT RAISE(ABORT, 'reopens are append-only');
END;

CREATE TRIGGER period_reopen_no_delete BEFORE DELETE ON period_reopen
BEGIN
  SELECT RAISE(ABORT, 'reopens are append-only');
END;
