-- Lookups that keep the ledger's checks as cheap on a centre with years of history as on a new one.

-- The commit check counts unsealed entries on every write; outside an open transaction there are
-- none, so this index holds at most the entries of the transaction being committed.
CREATE INDEX journal_entry_unsealed ON journal_entry(sealed) WHERE sealed = 0;

-- Every posting asks how far the days are locked; a close adds a lock row every day.
CREATE INDEX period_lock_through ON period_lock(through_date);

-- Each money account's net movement per business day on the cash and bank accounts (1100,
-- 1200), kept by the engine as lines are posted, so a balance or the funds check reads one row
-- per day instead of every line the account ever had. Lines are append-only and an entry's date
-- never changes, so every row always equals the sum of its day's lines.
CREATE TABLE money_account_day (
  money_account_id TEXT NOT NULL,
  business_date TEXT NOT NULL,
  net_dh INTEGER NOT NULL,
  PRIMARY KEY (money_account_id, business_date)
) WITHOUT ROWID;

INSERT INTO money_account_day(money_account_id, business_date, net_dh)
SELECT l.money_account_id, e.business_date, sum(l.debit_dh - l.credit_dh)
FROM journal_line l JOIN journal_entry e ON e.id = l.entry_id
WHERE l.money_account_id IS NOT NULL AND l.account_code IN (1100, 1200)
GROUP BY l.money_account_id, e.business_date;

CREATE TRIGGER journal_line_money_account_day AFTER INSERT ON journal_line
WHEN NEW.money_account_id IS NOT NULL AND NEW.account_code IN (1100, 1200)
BEGIN
  -- A day's sum beyond the 64-bit range fails as a SUM over the lines would.
  SELECT RAISE(ABORT, 'integer overflow') FROM money_account_day d JOIN journal_entry e ON e.id = NEW.entry_id
  WHERE d.money_account_id = NEW.money_account_id AND d.business_date = e.business_date
    AND ((NEW.debit_dh > 0 AND d.net_dh > 9223372036854775807 - NEW.debit_dh)
      OR (NEW.credit_dh > 0 AND d.net_dh < -9223372036854775807 - 1 + NEW.credit_dh));
  INSERT INTO money_account_day(money_account_id, business_date, net_dh)
  SELECT NEW.money_account_id, business_date, NEW.debit_dh - NEW.credit_dh FROM journal_entry WHERE id = NEW.entry_id
  ON CONFLICT(money_account_id, business_date) DO UPDATE SET net_dh = net_dh + excluded.net_dh;
END;

CREATE TRIGGER money_account_day_no_delete BEFORE DELETE ON money_account_day
BEGIN
  SELECT RAISE(ABORT, 'money account days move only with their lines');
END;
