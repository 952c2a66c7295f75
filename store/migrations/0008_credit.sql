-- Step 8, credit: a student's advance credit applied to dues, credit refunds, instalments paid by
-- credit as well as by receipts, and fixed every-month discounts of an enrolment.

CREATE TABLE credit_application (
  id TEXT PRIMARY KEY,
  student_id TEXT NOT NULL REFERENCES student(id),
  installment_id TEXT NOT NULL REFERENCES installment(id),
  amount_dh INTEGER NOT NULL CHECK (amount_dh > 0),
  business_date TEXT NOT NULL,
  journal_entry_id TEXT NOT NULL REFERENCES journal_entry(id),
  reversed_entry_id TEXT REFERENCES journal_entry(id),
  created_at TEXT NOT NULL
);
CREATE INDEX credit_application_inst ON credit_application(installment_id);
CREATE INDEX credit_application_student ON credit_application(student_id);
CREATE INDEX credit_application_entry ON credit_application(journal_entry_id);

CREATE TABLE credit_refund (
  id TEXT PRIMARY KEY,
  student_id TEXT NOT NULL REFERENCES student(id),
  amount_dh INTEGER NOT NULL CHECK (amount_dh > 0),
  method TEXT NOT NULL CHECK (method IN ('cash', 'transfer')),
  money_account_id TEXT NOT NULL REFERENCES money_account(id),
  transfer_ref TEXT,
  reason TEXT NOT NULL CHECK (length(trim(reason)) > 0),
  approval_id TEXT NOT NULL REFERENCES approval(id),
  business_date TEXT NOT NULL,
  document_id TEXT NOT NULL REFERENCES document(id),
  journal_entry_id TEXT NOT NULL REFERENCES journal_entry(id),
  created_by TEXT,
  created_at TEXT NOT NULL
);
CREATE INDEX credit_refund_student ON credit_refund(student_id);

DROP VIEW installment_status;
CREATE VIEW installment_status AS
SELECT i.id AS id, i.charge_id AS charge_id, i.student_id AS student_id, i.seq AS seq,
       i.due_date AS due_date, i.amount_dh AS amount_dh, i.label_ar AS label_ar,
       coalesce((SELECT sum(a.amount_dh) FROM payment_allocation a JOIN payment p ON p.id = a.payment_id
                 WHERE a.installment_id = i.id AND p.status = 'valid'), 0)
       + coalesce((SELECT sum(c.amount_dh) FROM credit_application c
                   WHERE c.installment_id = i.id AND c.reversed_entry_id IS NULL), 0) AS paid_dh
FROM installment i;

ALTER TABLE enrollment ADD COLUMN monthly_discount_dh INTEGER
  CHECK (monthly_discount_dh IS NULL OR monthly_discount_dh > 0);
ALTER TABLE enrollment ADD COLUMN monthly_discount_reason TEXT;
ALTER TABLE enrollment ADD COLUMN monthly_discount_approval_id TEXT REFERENCES approval(id);

CREATE TRIGGER credit_application_no_delete BEFORE DELETE ON credit_application
BEGIN
  SELECT RAISE(ABORT, 'credit applications are never deleted');
END;

CREATE TRIGGER credit_application_only_take_back BEFORE UPDATE ON credit_application
BEGIN
  SELECT RAISE(ABORT, 'a credit application can only be taken back')
  WHERE NOT (OLD.reversed_entry_id IS NULL AND NEW.reversed_entry_id IS NOT NULL
             AND NEW.id = OLD.id AND NEW.student_id = OLD.student_id AND NEW.installment_id = OLD.installment_id
             AND NEW.amount_dh = OLD.amount_dh AND NEW.business_date = OLD.business_date
             AND NEW.journal_entry_id = OLD.journal_entry_id);
END;

CREATE TRIGGER credit_refund_immutable BEFORE UPDATE ON credit_refund
BEGIN
  SELECT RAISE(ABORT, 'refunds are append-only');
END;

CREATE TRIGGER credit_refund_no_delete BEFORE DELETE ON credit_refund
BEGIN
  SELECT RAISE(ABORT, 'refunds are append-only');
END;
