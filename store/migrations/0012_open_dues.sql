-- Each instalment's paid amount (valid payments' allocations plus credit applications not taken
-- back), kept by the engine as those rows change, so what is still unpaid is read from the open
-- instalments' index instead of summing every instalment's history on every look. Allocations
-- are append-only, a payment only goes from valid to void, a credit application is only inserted
-- or taken back once, and instalments are append-only: the triggers below follow every one.
CREATE TABLE installment_paid (
  installment_id TEXT PRIMARY KEY REFERENCES installment(id),
  student_id TEXT NOT NULL,
  due_date TEXT NOT NULL,
  amount_dh INTEGER NOT NULL,
  paid_dh INTEGER NOT NULL
) WITHOUT ROWID;

-- One sum over both kinds of rows, so a total beyond the 64-bit range fails as the view's did.
INSERT INTO installment_paid(installment_id, student_id, due_date, amount_dh, paid_dh)
SELECT i.id, i.student_id, i.due_date, i.amount_dh, coalesce(t.paid_dh, 0)
FROM installment i LEFT JOIN (
  SELECT installment_id, sum(amount_dh) AS paid_dh FROM (
    SELECT a.installment_id, a.amount_dh FROM payment_allocation a JOIN payment p ON p.id = a.payment_id
    WHERE p.status = 'valid'
    UNION ALL
    SELECT installment_id, amount_dh FROM credit_application WHERE reversed_entry_id IS NULL)
  GROUP BY installment_id) t ON t.installment_id = i.id;

-- The open instalments only (most are long paid); the columns cover every unpaid lookup.
CREATE INDEX installment_paid_open ON installment_paid(student_id, due_date, amount_dh, paid_dh)
  WHERE amount_dh > paid_dh;

-- A void takes back the payment's allocations, found by payment.
CREATE INDEX payment_allocation_payment ON payment_allocation(payment_id);

-- A student's profile lists each enrolment's instalments from its charges; without this the
-- engine walks every instalment to find one enrolment's.
CREATE INDEX charge_enrollment ON charge(enrollment_id);

DROP VIEW installment_status;
CREATE VIEW installment_status AS
SELECT i.id AS id, i.charge_id AS charge_id, i.student_id AS student_id, i.seq AS seq,
       i.due_date AS due_date, k.amount_dh AS amount_dh, i.label_ar AS label_ar, k.paid_dh AS paid_dh
FROM installment i JOIN installment_paid k ON k.installment_id = i.id;

CREATE TRIGGER installment_paid_start AFTER INSERT ON installment
BEGIN
  INSERT INTO installment_paid(installment_id, student_id, due_date, amount_dh, paid_dh)
  VALUES (NEW.id, NEW.student_id, NEW.due_date, NEW.amount_dh, 0);
END;

CREATE TRIGGER installment_paid_allocation AFTER INSERT ON payment_allocation
WHEN (SELECT status FROM payment WHERE id = NEW.payment_id) = 'valid'
BEGIN
  SELECT RAISE(ABORT, 'integer overflow') FROM installment_paid
  WHERE installment_id = NEW.installment_id AND paid_dh > 9223372036854775807 - NEW.amount_dh;
  UPDATE installment_paid SET paid_dh = paid_dh + NEW.amount_dh WHERE installment_id = NEW.installment_id;
END;

CREATE TRIGGER installment_paid_void AFTER UPDATE OF status ON payment
WHEN OLD.status = 'valid' AND NEW.status = 'void'
BEGIN
  UPDATE installment_paid
  SET paid_dh = paid_dh - (SELECT sum(a.amount_dh) FROM payment_allocation a
                           WHERE a.payment_id = NEW.id AND a.installment_id = installment_paid.installment_id)
  WHERE installment_id IN (SELECT installment_id FROM payment_allocation WHERE payment_id = NEW.id);
END;

CREATE TRIGGER installment_paid_credit AFTER INSERT ON credit_application
WHEN NEW.reversed_entry_id IS NULL
BEGIN
  SELECT RAISE(ABORT, 'integer overflow') FROM installment_paid
  WHERE installment_id = NEW.installment_id AND paid_dh > 9223372036854775807 - NEW.amount_dh;
  UPDATE installment_paid SET paid_dh = paid_dh + NEW.amount_dh WHERE installment_id = NEW.installment_id;
END;

CREATE TRIGGER installment_paid_credit_taken_back AFTER UPDATE OF reversed_entry_id ON credit_application
WHEN OLD.reversed_entry_id IS NULL AND NEW.reversed_entry_id IS NOT NULL
BEGIN
  UPDATE installment_paid SET paid_dh = paid_dh - NEW.amount_dh WHERE installment_id = NEW.installment_id;
END;

CREATE TRIGGER installment_paid_no_delete BEFORE DELETE ON installment_paid
BEGIN
  SELECT RAISE(ABORT, 'paid amounts move only with their payments and credit');
END;
