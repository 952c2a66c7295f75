-- The dashboard counts the day's receipts from the day's entries; this reaches a receipt from its
-- entry without reading every payment.
CREATE INDEX payment_entry ON payment(journal_entry_id);

-- Every account's net movement per business day, kept by the engine as lines are posted, so a
-- report's total of an account up to a day (the balances, the day's cash, the receivables)
-- reads one row per day instead of every line the account ever had. Lines are append-only and
-- an entry's date never changes, so every row always equals the sum of its day's lines.
CREATE TABLE ledger_account_day (
  account_code INTEGER NOT NULL,
  business_date TEXT NOT NULL,
  net_dh INTEGER NOT NULL,
  PRIMARY KEY (account_code, business_date)
) WITHOUT ROWID;

INSERT INTO ledger_account_day(account_code, business_date, net_dh)
SELECT l.account_code, e.business_date, sum(l.debit_dh - l.credit_dh)
FROM journal_line l JOIN journal_entry e ON e.id = l.entry_id
GROUP BY l.account_code, e.business_date;

CREATE TRIGGER journal_line_ledger_account_day AFTER INSERT ON journal_line
BEGIN
  -- A day's sum beyond the 64-bit range fails as a SUM over the lines would.
  SELECT RAISE(ABORT, 'integer overflow') FROM ledger_account_day d JOIN journal_entry e ON e.id = NEW.entry_id
  WHERE d.account_code = NEW.account_code AND d.business_date = e.business_date
    AND ((NEW.debit_dh > 0 AND d.net_dh > 9223372036854775807 - NEW.debit_dh)
      OR (NEW.credit_dh > 0 AND d.net_dh < -9223372036854775807 - 1 + NEW.credit_dh));
  INSERT INTO ledger_account_day(account_code, business_date, net_dh)
  SELECT NEW.account_code, business_date, NEW.debit_dh - NEW.credit_dh FROM journal_entry WHERE id = NEW.entry_id
  ON CONFLICT(account_code, business_date) DO UPDATE SET net_dh = net_dh + excluded.net_dh;
END;

CREATE TRIGGER ledger_account_day_no_delete BEFORE DELETE ON ledger_account_day
BEGIN
  SELECT RAISE(ABORT, 'account days move only with their lines');
END;
